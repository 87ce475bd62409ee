#pragma once
// Processes: starting programs, the parent process, executable paths (from /proc), waiting for and ending
// processes that are not our children.
//
// Any thread. A started process stays this process's child (so it can tell who started it); the main loop
// reaps it once it ended, when the loop runs.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <sys/types.h>
#include <vector>

namespace Platform {

struct StartOptions {
  // Folder the program starts in; empty: the current one.
  std::string m_workDir;
  // Look the program up in the current folder and then in PATH when its name has no slash.
  bool m_search = false;
  // Standard input, output and error go to /dev/null instead of being shared with this process.
  bool m_detachStandardStreams = false;
  // Reaped when it ends. Off for a caller that collects the exit code itself (WaitForChildExit) and then
  // hands the child to the reaper (ReapWhenEnded) when it still runs.
  bool m_reapWhenEnded = true;
  // "NAME=value" entries set in the program's environment over this process's own: how a secret reaches
  // one program without a command line, which every user can read.
  std::vector<std::string> m_environment;
  // A program the launcher starts for the player (the game's helpers): a launcher elevated on behalf of a user
  // starts it as that user, with that user's HOME (platform/InvokingUser.h), never as root. A child that
  // cannot become the user ends at once with 126.
  bool m_forThePlayer = false;

  static StartOptions InFolder(std::string folder)
  {
    StartOptions options;
    options.m_workDir = std::move(folder);
    return options;
  }
  // A tool found by name, with no standard streams of ours.
  static StartOptions DetachedTool()
  {
    StartOptions options;
    options.m_search = true;
    options.m_detachStandardStreams = true;
    return options;
  }
};

struct StartResult {
  pid_t m_pid = -1;
  // The system's text for the failure; empty on success.
  std::string m_error;
  explicit operator bool() const { return m_pid > 0; }
};

// Starts `program` with `args` (not including the program itself). File descriptors other than the
// standard streams are not inherited. The caller does not wait for the process.
StartResult StartProcess(const std::string& program, const std::vector<std::string>& args,
                         const StartOptions& options = {});

struct ProgramOutcome {
  // The code the program exited with; none when it could not be started or was ended by a signal.
  std::optional<int> m_exitCode;
  // What it wrote, when collected.
  std::string m_out;
  std::string m_err;
  // Why there is no exit code.
  std::string m_error;
};

struct RunOptions {
  // Folder the program runs in; empty: the current one.
  std::string m_workDir;
  // The program's standard streams are the caller's (nothing collected) instead of standard input from
  // /dev/null and its output collected.
  bool m_shareStreams = false;
};

// Runs `program` (a path, or a name looked up in PATH) with `args` and waits for its end without a time
// limit. No descriptor but the standard streams is inherited. Blocks the caller.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

// For a child started without the reaper: waits up to `timeoutMs` for its end and reaps it. Its exit code
// (128 + the signal's number when a signal ended it), or none when it still runs.
std::optional<int> WaitForChildExit(pid_t pid, uint32_t timeoutMs);
// Hands a child started without the reaper to it.
void ReapWhenEnded(pid_t pid);

// The full path of the running executable.
std::string ExecutablePath();
// The parent of this process; 0 when there is none.
pid_t ParentProcessId();
// The executable of a process (from /proc/<pid>/exe); empty when it cannot be read.
std::string ProcessExecutablePath(pid_t pid);
// The processes whose executable is exactly `path`.
std::vector<pid_t> FindProcessesByExecutable(const std::string& path);

// Waits until the process has ended or `timeoutMs` passed; true when it ended. Works for any process, not
// only children.
bool WaitForProcessExit(pid_t pid, uint32_t timeoutMs);
// Asks the process to end (SIGTERM) or ends it at once (SIGKILL); false when it could not be signalled.
bool AskProcessToEnd(pid_t pid);
bool KillProcess(pid_t pid);

// Ends this process at once with `code`: no clean-up, no saving.
[[noreturn]] void ExitImmediately(int code);

}  // namespace Platform
