#pragma once
// A periodic timer of the main window (see Timer).
//
// Main thread only.

#include "basic/RefCounter.h"

#include <cstdint>

class ITimer : public RefCounter {
public:
  ITimer() { MarkMainThreadOnly(); }
  // Starts ticking every `periodMs`; false when already running or the timer cannot be set.
  virtual bool Start(uint32_t periodMs) = 0;
  // Stops ticking; returns IsStopped().
  virtual bool Stop() = 0;
  virtual bool IsStopped() const = 0;
};
