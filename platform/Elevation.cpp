#include "platform/Elevation.h"

#include <cstdlib>
#include <unistd.h>

namespace Platform {

namespace {
// How long pkexec has to fail before it counts as asking the user, milliseconds.
constexpr uint32_t kImmediateFailureMs = 1500;
}  // namespace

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
  options.m_reapWhenEnded = false;
  StartResult started = StartProcess("pkexec", elevatedArgs, options);
  if (!started)
    return started;
  // pkexec that cannot ask ends within moments; one that asks keeps running and then becomes the program.
  std::optional<int> code = WaitForChildExit(started.m_pid, kImmediateFailureMs);
  if (!code) {
    ReapWhenEnded(started.m_pid);
  } else if (*code != 0) {
    started.m_pid = -1;
    started.m_error = "pkexec ended with code " + std::to_string(*code);
  }
  return started;
}

}  // namespace Platform
