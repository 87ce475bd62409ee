#pragma once
// One launcher per machine: the first instance listens on an abstract Unix socket named after the lock
// ("Global\Launcher"); a second one finds the name taken, asks the first to raise its window and exits.
// Abstract socket names vanish with their process, so a crashed launcher never leaves the name behind.
//
// Main thread only; raise requests arrive through the main loop.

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

// Asks the process holding `name` to raise its window; false when nobody answers.
bool AskInstanceToRaise(const std::string& name);

// The window that raise requests bring to the front: at most one per process. Requests from other users
// are ignored. Publishing fails while another window is published.
bool PublishRaiseHandler(std::function<void()> raise);
void WithdrawRaiseHandler();

}  // namespace Platform
