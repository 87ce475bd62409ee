#include "platform/Elevation.h"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {
// How often a waiting start looks whether pkexec became the program, milliseconds.
constexpr uint32_t kDecisionPollMs = 100;
// What one pipe holds without a reader: the text is written before the program starts.
constexpr size_t kStandardInputLimit = 65536;

// A pipe whose read end holds `text`, its write end closed; -1 with `error` set when that failed.
int FilledPipe(const std::string& text, std::string* error)
{
  int ends[2];
  if (text.size() > kStandardInputLimit) {
    *error = "the standard input text is larger than a pipe holds";
    return -1;
  }
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return -1;
  }
  size_t written = 0;
  while (written < text.size()) {
    ssize_t count = write(ends[1], text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0) {
      *error = std::strerror(errno);
      close(ends[0]);
      close(ends[1]);
      return -1;
    }
    written += size_t(count);
  }
  close(ends[1]);
  return ends[0];
}

}  // namespace

bool IsAdministrator()
{
  return geteuid() == 0;
}

StartResult StartElevated(const std::string& program, const std::vector<std::string>& args,
                          const ElevationOptions& options)
{
  // pkexec starts the program with a clean environment: name the display explicitly through env.
  std::vector<std::string> command = {"pkexec", "env"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    if (const char* value = std::getenv(name))
      command.push_back(std::string(name) + "=" + value);
  }
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<gchar*> argv;
  for (std::string& arg : command)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  StartResult started;
  int input = -1;
  if (options.m_standardInput && (input = FilledPipe(*options.m_standardInput, &started.m_error)) < 0)
    return started;
  // Not the current folder first, as StartProcess searches: the launcher's folder is the user's.
  GPid pid = 0;
  GError* error = nullptr;
  bool spawned = g_spawn_async_with_fds(nullptr, argv.data(), nullptr,
                                        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                        nullptr, &pid, input, -1, -1, &error);
  if (input >= 0)
    close(input);
  if (!spawned) {
    started.m_error = error ? error->message : "pkexec could not be started";
    g_clear_error(&error);
    return started;
  }
  started.m_pid = pid;
  if (options.m_waitForExit)
    return started;
  // pkexec asks, then executes the program in its own process, whose name changes then; everyone may read a
  // process's name, root's too. One that ends while still pkexec gave no rights.
  const std::string nameFile = "/proc/" + std::to_string(pid) + "/comm";
  for (;;) {
    if (std::optional<int> code = WaitForChildExit(pid, kDecisionPollMs)) {
      if (*code != 0) {
        started.m_pid = -1;
        started.m_error = DescribeElevationExit(*code);
      }
      return started;
    }
    gchar* name = nullptr;
    bool asking = g_file_get_contents(nameFile.c_str(), &name, nullptr, nullptr) && std::string(name) == "pkexec\n";
    g_free(name);
    if (!asking) {
      ReapWhenEnded(pid);
      return started;
    }
  }
}

int WaitForElevatedExit(pid_t pid)
{
  // A prompt waits for the user as long as it takes.
  for (;;) {
    if (std::optional<int> code = WaitForChildExit(pid, 60000))
      return *code;
    // Gone without an exit code for us: not our child any more (collected elsewhere).
    if (WaitForProcessExit(pid, 0)) {
      std::optional<int> code = WaitForChildExit(pid, 0);
      return code ? *code : -1;
    }
  }
}

std::string DescribeElevationExit(int code)
{
  switch (code) {
  case kElevationDismissed:
    return "the administrator's password prompt was dismissed";
  case kElevationNotAuthorized:
    return "administrator rights were refused, or no authentication agent was running to ask for them "
           "(pkexec ended with code 127)";
  default:
    return "the program run with administrator rights ended with code " + std::to_string(code);
  }
}

}  // namespace Platform
