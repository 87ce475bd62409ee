// A check's worker and the task scheduler's threads that join its parallel loops run at background priority;
// the thread that started the check keeps its own.
#include "launcher/checks/CheckThread.h"
#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// The nice value of every thread that runs a piece of a parallel loop; each piece waits (a bounded time) until a
// second thread has joined, so that the scheduler's own threads take part.
class NiceRecorder {
public:
  void Run()
  {
    tbb::parallel_for(0, 64, [this](int) {
      std::unique_lock lock(m_lock);
      m_niceByThread[gettid()] = Platform::ThisThreadNice();
      m_joined.notify_all();
      m_joined.wait_for(lock, std::chrono::seconds(5), [this] { return m_niceByThread.size() > 1; });
    });
  }

  std::mutex m_lock;
  std::condition_variable m_joined;
  std::map<pid_t, int> m_niceByThread;
};

class ParallelJob final : public CheckThread::Job {
public:
  void Run() override
  {
    m_concurrency = tbb::this_task_arena::max_concurrency();
    m_recorder.Run();
    std::lock_guard lock(m_lock);
    m_done = true;
    m_finished.notify_all();
  }

  bool WaitDone()
  {
    std::unique_lock lock(m_lock);
    return m_finished.wait_for(lock, std::chrono::seconds(30), [this] { return m_done; });
  }

  NiceRecorder m_recorder;
  std::mutex m_lock;
  std::condition_variable m_finished;
  int m_concurrency = 0;
  bool m_done = false;
};

TEST(CheckThread, WorkerAndSchedulerThreadsRunAtBackgroundPriority)
{
  const int before = Platform::ThisThreadNice();
  ASSERT_LT(before, Platform::kBackgroundNice) << "the test runs at normal priority";
  // The scheduler's threads start here, at this thread's priority, as they would for any earlier parallel
  // work of the process.
  NiceRecorder warmUp;
  warmUp.Run();
  auto job = std::make_shared<ParallelJob>();
  {
    CheckThread thread("TestCheckThread", job);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(job->WaitDone());
  }
  if (job->m_concurrency < 2)
    GTEST_SKIP() << "one processor: the scheduler starts no threads of its own";
  const std::map<pid_t, int>& seen = job->m_recorder.m_niceByThread;
  ASSERT_GT(seen.size(), 1u) << "a thread of the scheduler joined the loop";
  for (const auto& [thread, nice] : seen)
    EXPECT_EQ(nice, Platform::kBackgroundNice) << "thread " << thread;
  EXPECT_EQ(Platform::ThisThreadNice(), before);
}

}  // namespace
