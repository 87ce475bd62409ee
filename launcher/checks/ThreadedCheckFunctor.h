#pragma once
// What the functors of the threaded checks (fast, attribute, full) share: a worker thread that reports to a
// mailbox, and the view's timer whose ticks take the mailbox's news and turn them into page events.
//
// Main thread only (the worker only sees its job and the mailbox).

#include "launcher/checks/CheckMailbox.h"
#include "launcher/checks/CheckThread.h"
#include "launcher/states/IAbstractFunctor.h"

#include <cstdint>
#include <memory>

class Timer;

class ThreadedCheckFunctor : public AbstractFunctor::IAbstractFunctor {
public:
  // Takes what the worker reported since the last tick and hands it to OnReport.
  bool Tick(uint64_t elapsedMs) final;

protected:
  // `threadName` names the worker's diagnostics ("FastCheckThread").
  explicit ThreadedCheckFunctor(const char* threadName);
  // Releases the timer and the thread (waiting for the worker, see CheckThread).
  ~ThreadedCheckFunctor() override;

  // A worker or a timer is held: a check is under way.
  bool IsRunning() const { return m_thread || m_timer; }
  // Subscribes to `timer`, starts `job` on a new worker (none: the result is already in the mailbox) and the
  // timer with `periodMs`. Keeps both, and returns true, only when both started.
  bool Launch(std::shared_ptr<CheckThread::Job> job, Strong<Timer> timer, uint32_t periodMs);
  // The page work for what the worker reported; runs inside a tick.
  virtual void OnReport(CheckMailbox::Report& report) = 0;

  void ReleaseTimer();
  void ReleaseThread();

  const std::shared_ptr<CheckMailbox>& Mailbox() const { return m_mailbox; }

private:
  const char* m_threadName;
  std::shared_ptr<CheckMailbox> m_mailbox = std::make_shared<CheckMailbox>();
  std::unique_ptr<CheckThread> m_thread;
  Strong<Timer> m_timer;
};
