#pragma once
// An X server of the test's own (Xvfb on a display number it chooses itself), with a way to offer more
// display modes on its screen, as a monitor with several modes would.

#include "platform/gui/DisplayModes.h"
#include "tests/support/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

class XvfbDisplay {
public:
  // One screen of `width` x `height` in 24-bit colour.
  XvfbDisplay(uint32_t width, uint32_t height);
  ~XvfbDisplay();

  // False when Xvfb could not be started (not installed).
  bool IsRunning() const { return !m_name.empty(); }
  // ":<number>"
  const std::string& Name() const { return m_name; }

  // Adds the modes to the screen's output. The X server forgets modes when the client that made them
  // disconnects, so they stay while this object lives.
  bool AddModes(const std::vector<Platform::DisplayMode>& modes);

private:
  std::unique_ptr<TestSupport::ChildProcess> m_process;
  std::string m_name;
  void* m_connection = nullptr;  // the Display of the modes' maker
};
