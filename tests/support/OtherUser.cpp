#include "tests/support/OtherUser.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

bool BecomeOtherUser()
{
  return setgroups(0, nullptr) == 0 && setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0;
}

OtherUserProcess::OtherUserProcess(const std::function<int()>& action)
{
  int report[2];
  if (pipe(report) != 0)
    return;
  m_pid = fork();
  if (m_pid == 0) {
    close(report[0]);
    int result = 100;
    if (BecomeOtherUser())
      result = action();
    (void)!write(report[1], &result, sizeof result);
    for (;;)
      pause();
  }
  close(report[1]);
  if (m_pid < 0 || read(report[0], &m_result, sizeof m_result) != ssize_t(sizeof m_result))
    m_result = -1;
  close(report[0]);
}

OtherUserProcess::~OtherUserProcess()
{
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

}  // namespace TestSupport
