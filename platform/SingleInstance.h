#pragma once
// One launcher per user and installation: the first instance listens on an abstract Unix socket whose name
// carries the user id and the installation (the caller builds it); a second one finds the name taken, asks
// the first to raise its window and exits. Abstract socket names vanish with their process, so a crashed
// launcher never leaves the name behind.
//
// Abstract names are one namespace for the whole machine: anybody can bind any name. Both sides therefore
// check who is at the other end (SO_PEERCRED): the holder obeys a raise request from its own user only, and
// the asking side believes it reached its own launcher only when the holder is its own user.
//
// Main thread only; raise requests arrive through the main loop.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

namespace Platform {

class InstanceLock {
public:
  // Takes the name; two attempts, each failed one followed by a 500 ms pause. Empty when another process
  // holds it.
  static std::unique_ptr<InstanceLock> Take(const std::string& name);
  ~InstanceLock();

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

private:
  explicit InstanceLock(int socket);

  int m_socket;
  unsigned m_watch;
};

struct RaiseAnswer {
  enum class Kind {
    Raised,       // our own user's process holds the name and was asked to raise its window
    NobodyHolds,  // nothing listens under the name (any more)
    OtherUser,    // a process of another user holds it: not our launcher, nothing was asked
  };
  Kind m_kind = Kind::NobodyHolds;
  // The holder, when one answered.
  pid_t m_holder = 0;
  uid_t m_holderUser = 0;
};

// Asks the process holding `name` to raise its window, when that process is of this process's user.
RaiseAnswer AskInstanceToRaise(const std::string& name);

// The window that raise requests bring to the front: at most one per process. Requests from other users
// are ignored (root's as well: an elevated launcher is not the user's). Publishing fails while another
// window is published.
bool PublishRaiseHandler(std::function<void()> raise);
void WithdrawRaiseHandler();

}  // namespace Platform
