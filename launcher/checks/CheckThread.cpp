#include "launcher/checks/CheckThread.h"

#include "basic/Report.h"
#include "launcher/checks/BackgroundWork.h"

#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Jobs of detached workers: never released, so that their last reference is never dropped on a worker.
// Reachable for the whole process (not a leak as far as leak checkers go).
std::vector<std::shared_ptr<void>>& AbandonedJobs()
{
  static auto* jobs = new std::vector<std::shared_ptr<void>>;
  return *jobs;
}

}  // namespace

CheckThread::CheckThread(const char* sourceName, std::shared_ptr<Job> job)
    : m_sourceName(sourceName), m_shared(std::make_shared<Shared>())
{
  m_shared->m_job = std::move(job);
}

bool CheckThread::Start()
{
  if (m_thread.joinable())
    return false;
  try {
    m_thread = std::thread([shared = m_shared] {
      RunAtBackgroundPriority([&] { shared->m_job->Run(); });
      std::lock_guard lock(shared->m_mutex);
      shared->m_done = true;
      shared->m_finished.notify_all();
    });
  } catch (const std::system_error& error) {
    Basic::Report(m_sourceName, __LINE__, "Can't create thread: %s", error.what());
    return false;
  }
  return true;
}

CheckThread::~CheckThread()
{
  if (!m_thread.joinable())
    return;
  m_shared->m_job->RequestStop();
  bool done;
  {
    std::unique_lock lock(m_shared->m_mutex);
    done = m_shared->m_finished.wait_for(lock, std::chrono::milliseconds(kJoinTimeoutMs),
                                         [this] { return m_shared->m_done; });
  }
  if (done) {
    m_thread.join();
    return;
  }
  Basic::Report(m_sourceName, __LINE__, "Worker still running after %d ms: left to finish on its own", kJoinTimeoutMs);
  AbandonedJobs().push_back(m_shared);
  m_thread.detach();
}
