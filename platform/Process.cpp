#include "platform/Process.h"

#include "platform/InvokingUser.h"
#include "platform/ProcessScan.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <glib.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

namespace {

std::string ReadLink(const std::string& path)
{
  char buffer[PATH_MAX];
  ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

// The program as it will be started: a bare name is looked up in the current folder first, as the system
// the launcher was made for searches the working folder before the path.
std::string ResolveProgram(const std::string& program, bool search)
{
  if (!search || program.find('/') != std::string::npos)
    return program;
  if (access(program.c_str(), X_OK) == 0)
    return "./" + program;
  gchar* found = g_find_program_in_path(program.c_str());
  std::string result = found ? found : program;
  g_free(found);
  return result;
}

// The child's step before the exec of a program for the player.
void BecomePlayer(gpointer user)
{
  if (!BecomeUser(*static_cast<const UserIdentity*>(user)))
    _exit(126);
}

}  // namespace

StartResult StartProcess(const std::string& program, const std::vector<std::string>& args, const StartOptions& options)
{
  std::string resolved = ResolveProgram(program, options.m_search);
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(resolved.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);

  // The started program stays our child: the launcher started by a restart waits for its parent (the old
  // launcher) to end before it takes the instance lock, and GLib's default double fork would give it to
  // init at once. A child watch on the main loop reaps it instead when it ends before us.
  int flags = G_SPAWN_DO_NOT_REAP_CHILD;
  if (options.m_detachStandardStreams)
    flags |= G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL;

  std::optional<UserIdentity> player = options.m_forThePlayer ? InvokingUser() : std::nullopt;
  std::vector<std::string> settings = options.m_environment;
  if (player)
    settings = EnvironmentFor(*player, settings);

  // Null: the program inherits this process's environment as it stands.
  gchar** environment = nullptr;
  if (!settings.empty()) {
    environment = g_get_environ();
    for (const std::string& entry : settings) {
      const size_t equals = entry.find('=');
      environment = g_environ_setenv(environment, entry.substr(0, equals).c_str(),
                                     equals == std::string::npos ? "" : entry.c_str() + equals + 1, TRUE);
    }
  }

  StartResult result;
  GPid pid = 0;
  GError* error = nullptr;
  const bool started = g_spawn_async(options.m_workDir.empty() ? nullptr : options.m_workDir.c_str(), argv.data(),
                                     environment, GSpawnFlags(flags), player ? BecomePlayer : nullptr,
                                     player ? &*player : nullptr, &pid, &error);
  g_strfreev(environment);
  if (started) {
    result.m_pid = pid;
    if (options.m_reapWhenEnded)
      ReapWhenEnded(pid);
  } else {
    result.m_error = error ? error->message : "unknown error";
    g_clear_error(&error);
  }
  return result;
}

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const std::string& arg : args)
    argv.push_back(const_cast<gchar*>(arg.c_str()));
  argv.push_back(nullptr);

  ProgramOutcome outcome;
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const int flags = G_SPAWN_SEARCH_PATH | (options.m_shareStreams ? G_SPAWN_CHILD_INHERITS_STDIN : 0);
  const char* folder = options.m_workDir.empty() ? nullptr : options.m_workDir.c_str();
  if (!g_spawn_sync(folder, argv.data(), nullptr, GSpawnFlags(flags), nullptr, nullptr,
                    options.m_shareStreams ? nullptr : &out, options.m_shareStreams ? nullptr : &err, &status, &error)) {
    outcome.m_error = error ? error->message : "unknown error";
    g_clear_error(&error);
    return outcome;
  }
  outcome.m_out = out ? out : "";
  outcome.m_err = err ? err : "";
  g_free(out);
  g_free(err);
  if (WIFEXITED(status))
    outcome.m_exitCode = WEXITSTATUS(status);
  else
    outcome.m_error = "ended by signal " + std::to_string(WTERMSIG(status));
  return outcome;
}

std::optional<int> WaitForChildExit(pid_t pid, uint32_t timeoutMs)
{
  int status = 0;
  if (!WaitForProcessExit(pid, timeoutMs) || waitpid(pid, &status, WNOHANG) != pid)
    return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ReapWhenEnded(pid_t pid)
{
  // GLib collects the child's end on the main context; the callback has nothing left to do.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

std::string ExecutablePath()
{
  return ReadLink("/proc/self/exe");
}

pid_t ParentProcessId()
{
  pid_t parent = getppid();
  return parent > 0 ? parent : 0;
}

std::string ProcessExecutablePath(pid_t pid)
{
  return ReadLink("/proc/" + std::to_string(pid) + "/exe");
}

std::vector<pid_t> FindProcessesByExecutable(const std::string& path)
{
  std::vector<pid_t> found;
  for (const ScannedProcess& process : ProcessScan())
    if (process.Executable() == path)
      found.push_back(process.Pid());
  return found;
}

bool WaitForProcessExit(pid_t pid, uint32_t timeoutMs)
{
  int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidFd < 0)
    return errno == ESRCH;
  pollfd wait = {pidFd, POLLIN, 0};
  int ready;
  do
    ready = poll(&wait, 1, int(timeoutMs));
  while (ready < 0 && errno == EINTR);
  close(pidFd);
  return ready > 0;
}

bool AskProcessToEnd(pid_t pid)
{
  return kill(pid, SIGTERM) == 0;
}

bool KillProcess(pid_t pid)
{
  return kill(pid, SIGKILL) == 0;
}

void ExitImmediately(int code)
{
  _exit(code);
}

}  // namespace Platform
