#include "platform/gui/DisplayModes.h"

#include "basic/Report.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <unordered_set>

namespace Platform {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ResourcesFree {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputInfoFree {
  void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
using ResourcesPtr = std::unique_ptr<XRRScreenResources, ResourcesFree>;

// Xlib's default error handler ends the process; an output that vanishes during the query must not. The
// handler is process-wide, so the previous one comes back once the connection has been synchronised.
class ErrorTrap {
public:
  explicit ErrorTrap(Display* display) : m_display(display), m_previous(XSetErrorHandler(&Count)) {}
  ~ErrorTrap()
  {
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
    if (s_errors > 0)
      KR_REPORT("%d X errors while reading the display modes", s_errors);
    s_errors = 0;
  }

private:
  static int Count(Display*, XErrorEvent*)
  {
    ++s_errors;
    return 0;
  }

  static inline int s_errors = 0;
  Display* m_display;
  XErrorHandler m_previous;
};

// The current configuration is cheap to ask; only a server that has never probed its outputs needs the
// probing request.
ResourcesPtr ScreenResources(Display* display, Window root)
{
  ResourcesPtr resources(XRRGetScreenResourcesCurrent(display, root));
  if (!resources || resources->nmode == 0)
    resources.reset(XRRGetScreenResources(display, root));
  return resources;
}

std::vector<DisplayMode> OutputModes(Display* display, Window root)
{
  std::vector<DisplayMode> modes;
  ResourcesPtr resources = ScreenResources(display, root);
  if (!resources)
    return modes;
  for (int o = 0; o < resources->noutput; ++o) {
    std::unique_ptr<XRROutputInfo, OutputInfoFree> output(
        XRRGetOutputInfo(display, resources.get(), resources->outputs[o]));
    if (!output || output->connection != RR_Connected)
      continue;
    std::unordered_set<RRMode> ids(output->modes, output->modes + output->nmode);
    for (int m = 0; m < resources->nmode; ++m) {
      const XRRModeInfo& info = resources->modes[m];
      if (ids.count(info.id))
        modes.push_back({info.width, info.height});
    }
  }
  return modes;
}

}  // namespace

std::vector<DisplayMode> QueryDisplayModes(const std::string& displayName)
{
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
  if (!display) {
    KR_REPORT("No X display for the display modes");
    return {};
  }
  ErrorTrap trap(display.get());
  const int screen = DefaultScreen(display.get());
  const Window root = RootWindow(display.get(), screen);
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display.get(), &eventBase, &errorBase) || !XRRQueryVersion(display.get(), &major, &minor) ||
      major < 1 || (major == 1 && minor < 2)) {
    return {{uint32_t(DisplayWidth(display.get(), screen)), uint32_t(DisplayHeight(display.get(), screen))}};
  }
  return OutputModes(display.get(), root);
}

}  // namespace Platform
