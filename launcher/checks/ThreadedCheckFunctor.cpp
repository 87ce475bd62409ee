#include "launcher/checks/ThreadedCheckFunctor.h"

#include "launcher/states/Timer.h"

#include <utility>

ThreadedCheckFunctor::ThreadedCheckFunctor(const char* threadName) : m_threadName(threadName) {}

ThreadedCheckFunctor::~ThreadedCheckFunctor()
{
  ReleaseTimer();
  ReleaseThread();
}

bool ThreadedCheckFunctor::Tick(uint64_t elapsedMs)
{
  CheckMailbox::Report report;
  if (!m_mailbox->Take(report))
    return true;
  // The page work may end up releasing this functor's state.
  Strong<ThreadedCheckFunctor> keepAlive(this);
  OnReport(report);
  return true;
}

bool ThreadedCheckFunctor::Launch(std::shared_ptr<CheckThread::Job> job, Strong<Timer> timer, uint32_t periodMs)
{
  if (!timer)
    return false;
  timer->TickEvent().Subscribe(this, &ThreadedCheckFunctor::Tick);
  std::unique_ptr<CheckThread> thread;
  bool started = true;
  if (job) {
    thread = std::make_unique<CheckThread>(m_threadName, std::move(job));
    started = thread->Start();
  }
  started = started && timer->Start(periodMs);
  if (!started) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
    return false;
  }
  m_thread = std::move(thread);
  m_timer = std::move(timer);
  return true;
}

void ThreadedCheckFunctor::ReleaseTimer()
{
  if (Strong<Timer> timer = std::move(m_timer)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }
}

void ThreadedCheckFunctor::ReleaseThread()
{
  m_thread.reset();
}
