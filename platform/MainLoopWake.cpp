/*
 * Lets any thread request a callback on the main loop, merging requests made before it runs into
 * one. The state is shared by the waker, its wake functions and queued idle calls, so a late wake
 * finds an empty callback instead of freed memory.
 */
#include "platform/MainLoopWake.h"

#include <glib.h>

#include <atomic>
#include <utility>

namespace Platform {

struct MainLoopWaker::Shared {
  std::atomic<bool> m_pending{false};
  std::function<void()> m_onMainLoop;  // main thread only; cleared when the waker goes
};

MainLoopWaker::MainLoopWaker(std::function<void()> onMainLoop) : m_shared(std::make_shared<Shared>())
{
  m_shared->m_onMainLoop = std::move(onMainLoop);
}

MainLoopWaker::~MainLoopWaker()
{
  m_shared->m_onMainLoop = nullptr;
}

std::function<void()> MainLoopWaker::WakeFunction() const
{
  using SharedPtr = std::shared_ptr<Shared>;
  return [shared = m_shared] {
    if (shared->m_pending.exchange(true))
      return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          Shared& shared = **static_cast<SharedPtr*>(data);
          // Cleared before the callback runs, so a wake arriving during it queues another round.
          shared.m_pending = false;
          // A copy: the callback may destroy the waker.
          if (std::function<void()> onMainLoop = shared.m_onMainLoop)
            onMainLoop();
          return G_SOURCE_REMOVE;
        },
        new SharedPtr(shared), [](gpointer data) { delete static_cast<SharedPtr*>(data); });
  };
}

}  // namespace Platform
