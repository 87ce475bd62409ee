#pragma once
// A child process that a test watches: its output (standard output and error) goes to a file the test
// reads while it runs, it leads a process group of its own so that a signal reaches its children too, and
// its exit status can be waited for. Killed with SIGKILL when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TorrentsBased::Fixtures {

class WatchedProcess {
public:
  // Starts argv[0] (looked up on PATH) with the output appended to `output`.
  WatchedProcess(const std::vector<std::string>& argv, std::filesystem::path output);
  ~WatchedProcess();
  WatchedProcess(const WatchedProcess&) = delete;
  WatchedProcess& operator=(const WatchedProcess&) = delete;

  bool IsRunning();
  // Sends `signal` to the whole process group.
  void Signal(int signal);
  // The exit code once the process ended within `timeoutMs`; nothing when it did not, or was killed.
  std::optional<int> Wait(int timeoutMs);
  std::string Output() const;

private:
  bool Reap(bool block);

  pid_t m_pid = -1;
  std::filesystem::path m_output;
  std::optional<int> m_status;  // the raw wait status once reaped
};

}  // namespace TorrentsBased::Fixtures
