#pragma once
// A program this process started and keeps as its child, so that how it ended can be read: its exit code,
// or the signal that ended it. The program gets exactly the environment it is given (nothing is set in
// this process's own environment) and no descriptors but the standard streams.
//
// Any thread: Poll is guarded by the object's own lock, so the starter and the download rules can both
// ask. Destruction neither waits for nor ends the program; one that has already ended is reaped.

#include "platform/InvokingUser.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace Platform {

struct ProcessExit {
  enum class Kind { Running, Exited, Signalled, Unknown };
  Kind m_kind = Kind::Unknown;
  // The exit code (Exited) or the signal number (Signalled).
  int m_value = 0;
};

class SpawnedProcess {
public:
  struct Spec {
    // The program's path; a name without a slash is not looked up anywhere.
    std::string m_program;
    std::vector<std::string> m_args;
    // Complete environment, "NAME=value" each.
    std::vector<std::string> m_environment;
    // Folder the program starts in; empty: the current one.
    std::string m_workDir;
    // The user the program runs as (its groups too, and its HOME, USER and LOGNAME in the environment);
    // none: this process's. Only root can start a program as another user.
    std::optional<UserIdentity> m_user = std::nullopt;
  };

  // Starts the program; empty with `error` set when it could not be started (no such file, not executable).
  static std::shared_ptr<SpawnedProcess> Start(const Spec& spec, std::string* error);
  ~SpawnedProcess();
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  pid_t GetPid() const { return m_pid; }
  // Whether it still runs, or how it ended; asks the system only until the end was seen.
  ProcessExit Poll();

private:
  explicit SpawnedProcess(pid_t pid) : m_pid(pid) {}

  const pid_t m_pid;
  std::mutex m_lock;
  ProcessExit m_end;
  bool m_ended = false;
};

// This process's environment as "NAME=value" entries, without the names in `drop`.
std::vector<std::string> CurrentEnvironmentWithout(const std::vector<std::string>& drop);

}  // namespace Platform
