/*
 * Starts an Xvfb process, learns from a pipe which display number it took, and adds display modes
 * to its first output through XRandR. An empty name marks a server that did not start. The
 * connection opened for the first added modes is kept until destruction, since the modes live only
 * as long as it does.
 */
#include "tests/prefs/XvfbDisplay.h"

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

XvfbDisplay::XvfbDisplay(uint32_t width, uint32_t height)
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0)
    return;
  // The server writes its display number and a line end to the descriptor once it accepts clients.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  m_process = std::make_unique<TestSupport::ChildProcess>(std::vector<std::string>{
    "Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
  // With the parent's copy of the write end closed, read() reports the end of the pipe if the
  // server exits early; otherwise it would block for good.
  close(pipeFds[1]);
  std::string number;
  char c;
  while (m_process->IsRunning() && read(pipeFds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(pipeFds[0]);
  if (!number.empty())
    m_name = ":" + number;
}

XvfbDisplay::~XvfbDisplay()
{
  // Runs before the members are destroyed, so the connection closes before the server's process
  // object goes.
  if (m_connection)
    XCloseDisplay(static_cast<Display*>(m_connection));
}

bool XvfbDisplay::AddModes(const std::vector<Platform::DisplayMode>& modes)
{
  if (!m_connection)
    m_connection = XOpenDisplay(m_name.c_str());
  Display* display = static_cast<Display*>(m_connection);
  if (!display)
    return false;
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (!resources)
    return false;
  if (resources->noutput == 0) {
    XRRFreeScreenResources(resources);
    return false;
  }
  static int serial = 0;
  for (const Platform::DisplayMode& mode : modes) {
    // Mode names must be unique; the timings only need to be plausible (60 Hz with small blanking).
    std::string name = "kr-test-" + std::to_string(++serial);
    XRRModeInfo info = {};
    info.width = mode.m_width;
    info.height = mode.m_height;
    info.hTotal = mode.m_width + 160;
    info.vTotal = mode.m_height + 30;
    // Pixels per second: for 800x600 this is 960 * 630 * 60 = 36288000.
    info.dotClock = uint64_t(info.hTotal) * info.vTotal * 60;
    info.name = name.data();
    info.nameLength = unsigned(name.size());
    RRMode id = XRRCreateMode(display, root, &info);
    XRRAddOutputMode(display, resources->outputs[0], id);
  }
  XRRFreeScreenResources(resources);
  // Waits until the server has handled the requests, so that other clients see the modes on
  // return.
  XSync(display, False);
  return true;
}
