#pragma once
// Child processes of a test: servers that run beside it (nginx, Xvfb, aria2c...), and tools it runs to their
// end (krtool).

#include <sys/types.h>

#include <string>
#include <vector>

namespace TestSupport {

// A process running beside the test, killed and reaped when the object goes. Its standard output goes to
// /dev/null; its standard error stays the test's.
class ChildProcess {
public:
  // Starts argv[0], looked up on PATH, with the test's environment.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The process was started (it may have exited since).
  bool IsRunning() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
};

struct ProcessOutcome {
  int m_exitCode = -1;  // -1: it did not start or was ended by a signal
  std::string m_out;
  std::string m_err;
};

// Runs argv[0], looked up on PATH, with standard input from /dev/null, and waits for its end.
ProcessOutcome RunProcess(const std::vector<std::string>& argv);

// A process id that no process holds any more: that of a child that ended and was reaped.
pid_t EndedProcessId();

}  // namespace TestSupport
