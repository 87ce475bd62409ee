#pragma once
// Another user of the same machine, for tests that run as root: a process forked from the test that drops to
// "nobody" (65534, no supplementary groups), runs an action and reports its result, then stays alive, holding
// whatever the action took (a socket, a lock), until the object ends it.

#include <sys/types.h>

#include <functional>

namespace TestSupport {

constexpr uid_t kOtherUser = 65534;

// Makes the calling process the other user for good (groups first, then ids); false when it could not.
bool BecomeOtherUser();

class OtherUserProcess {
public:
  // `action` runs in the child as the other user; its result is what Result() returns (100 when the child could
  // not become that user, -1 when it reported nothing).
  explicit OtherUserProcess(const std::function<int()>& action);
  ~OtherUserProcess();
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;

  int Result() const { return m_result; }

private:
  pid_t m_pid = -1;
  int m_result = -1;
};

}  // namespace TestSupport
