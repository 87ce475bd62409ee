#include "launcher/states/Timer.h"

#include "basic/MainThread.h"
#include "basic/Report.h"
#include "platform/MainLoop.h"

#include <vector>

namespace {

struct TimerIdentity {
  int32_t m_key;
  IMainWindow* m_window;
};

std::vector<Weak<Timer>>& TimerList()
{
  static std::vector<Weak<Timer>> timers;
  return timers;
}

bool g_tickInProgress = false;

}  // namespace

Timer::Timer(int32_t key, IMainWindow* window) : m_key(key), m_window(window)
{
  KR_ASSERT_MAIN_THREAD();
  TimerList().push_back(Weak<Timer>(this));
}

Timer::~Timer()
{
  Stop();
}

bool Timer::Start(uint32_t periodMs)
{
  KR_ASSERT_MAIN_THREAD();
  if (!IsStopped())
    return false;
  m_sourceId = Platform::AddRepeatingTimeout(periodMs, &Timer::OnTimeout, new TimerIdentity{m_key, m_window},
                                             [](void* data) { delete static_cast<TimerIdentity*>(data); });
  if (m_sourceId == 0) {
    KR_REPORT("Can't create timer");
    return false;
  }
  m_lastTickMs = Platform::MonotonicMilliseconds();
  return true;
}

bool Timer::Stop()
{
  KR_ASSERT_MAIN_THREAD();
  if (m_sourceId != 0 && Platform::RemoveTimeout(m_sourceId))
    m_sourceId = 0;
  return IsStopped();
}

size_t Timer::ListedTimerCount()
{
  return TimerList().size();
}

void Timer::OnTimeout(void* data)
{
  KR_ASSERT_MAIN_THREAD();
  const TimerIdentity identity = *static_cast<const TimerIdentity*>(data);
  if (g_tickInProgress)
    return;

  std::vector<Weak<Timer>>& timers = TimerList();
  std::erase_if(timers, [](const Weak<Timer>& timer) { return !timer.IsValid(); });
  // The matching timers are held for the walk: a tick may release them or create new timers.
  std::vector<Strong<Timer>> due;
  for (const Weak<Timer>& entry : timers) {
    Timer* timer = entry.Get();
    if (timer->m_key == identity.m_key && timer->m_window == identity.m_window)
      due.emplace_back(timer);
  }

  g_tickInProgress = true;
  for (const Strong<Timer>& timer : due) {
    uint64_t now = Platform::MonotonicMilliseconds();
    uint64_t elapsed = now >= timer->m_lastTickMs ? now - timer->m_lastTickMs : 0;
    timer->m_lastTickMs = now;
    timer->m_tickEvent.Raise(elapsed);
  }
  g_tickInProgress = false;
}
