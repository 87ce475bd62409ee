#include "platform/Elevation.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {

bool IsAdministrator()
{
  return geteuid() == 0;
}

StartResult StartElevated(const std::string& program, const std::vector<std::string>& args)
{
  // pkexec starts the program with a clean environment: name the display explicitly through env.
  std::vector<std::string> elevatedArgs = {"env"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name))
      elevatedArgs.push_back(std::string(name) + "=" + value);
  }
  elevatedArgs.push_back(program);
  elevatedArgs.insert(elevatedArgs.end(), args.begin(), args.end());
  StartOptions options;
  options.m_search = true;
  return StartProcess("pkexec", elevatedArgs, options);
}

}  // namespace platform
