#pragma once
// The main window's entry for a second launcher: while this object lives, a raise request that reaches
// the process's instance lock brings the window to the front. One per process.
//
// Main thread only.

#include "basic/RefCounter.h"

#include <functional>

class LauncherMapFile : public RefCounter {
public:
  // Empty when another window already holds the entry.
  static Strong<LauncherMapFile> Create(std::function<void()> raiseWindow);
  ~LauncherMapFile() override;

private:
  LauncherMapFile() = default;
};
