#pragma once
// The work of a flow state: a functor paced by the window timer (or running a worker that the ticks poll).
// A state owns its functor; the functor owns its view, timer and server client.
//
// Main thread only.

#include "basic/RefCounter.h"

#include <cstdint>
#include <string>

namespace AbstractFunctor {

class IAbstractFunctor : public RefCounter {
public:
  IAbstractFunctor() { MarkMainThreadOnly(); }
  // Starts the work with one argument (for example a document name).
  virtual bool Start(const std::string& argument) { return true; }
  // Starts the work that takes no argument.
  virtual bool Start() { return true; }
  // Called by the timer on every tick with the milliseconds since the previous tick.
  virtual bool Tick(uint64_t elapsedMs) = 0;
};

}  // namespace AbstractFunctor
