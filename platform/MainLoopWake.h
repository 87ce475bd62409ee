#pragma once
// Lets a library thread ask the main loop to run something soon, without touching the main thread's
// objects itself: the torrent library calls the wake function on its own thread when alerts wait, and
// the owner's callback drains them on the main thread.
//
// Threads: the waker is made, used and destroyed on the main thread; the function of WakeFunction() may be
// called from any thread, also after the waker is gone (it then does nothing).

#include <functional>
#include <memory>

namespace Platform {

class MainLoopWaker {
public:
  // `onMainLoop` runs on the main loop after a wake; wakes that come before it ran are one call.
  explicit MainLoopWaker(std::function<void()> onMainLoop);
  ~MainLoopWaker();
  MainLoopWaker(const MainLoopWaker&) = delete;
  MainLoopWaker& operator=(const MainLoopWaker&) = delete;

  std::function<void()> WakeFunction() const;

private:
  struct Shared;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace Platform
