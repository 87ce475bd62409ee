#pragma once
// A child process of a test (nginx, Xvfb, aria2c...), killed and reaped when the object goes. Its standard
// output goes to /dev/null; its standard error stays the test's.

#include <sys/types.h>

#include <string>
#include <vector>

namespace TestSupport {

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

}  // namespace TestSupport
