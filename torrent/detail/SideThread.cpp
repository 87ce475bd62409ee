#include "torrent/detail/SideThread.h"

#include <utility>

namespace BitTorrent::Detail {

SideThread::SideThread() : m_thread([this] { Run(); }) {}

SideThread::~SideThread()
{
  {
    std::lock_guard lock(m_lock);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void SideThread::Post(std::function<void()> job)
{
  {
    std::lock_guard lock(m_lock);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void SideThread::Run()
{
  std::unique_lock lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    if (m_jobs.empty())
      return;  // stopping, and everything posted has run
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace BitTorrent::Detail
