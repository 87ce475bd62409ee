#pragma once
// The worker thread of a check. Releasing a check waits for its worker up to 10000 ms. A thread cannot be
// ended safely from outside on Linux (the design's Windows program terminated it), so a worker still running
// then is left to finish on its own: it is detached, its job is kept alive for the rest of the process (so
// nothing it holds is released on the worker), and that is reported.
//
// A job holds everything the worker uses; the worker touches nothing else. Objects made on the main thread
// (counted objects among them) are handed to the job before the start and released with the job on the main
// thread, so their counts never change on the worker.
//
// The worker runs its job at background priority (RunAtBackgroundPriority), so that the main loop never waits
// behind a check for a processor.
//
// Threads: CheckThread is made, started and released on the main thread; Job::Run runs on the worker.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CheckThread {
public:
  class Job {
  public:
    virtual ~Job() = default;
    // The work, on the worker.
    virtual void Run() = 0;
    // Asks Run to end early; called on the main thread when the thread is released.
    virtual void RequestStop() {}
  };

  // `sourceName` names the diagnostics ("FastCheckThread").
  CheckThread(const char* sourceName, std::shared_ptr<Job> job);
  // Asks the job to stop and waits for the worker up to 10000 ms; a worker still running is detached (see
  // above).
  ~CheckThread();
  CheckThread(const CheckThread&) = delete;
  CheckThread& operator=(const CheckThread&) = delete;

  // Starts the worker; false when it is already started or the system refused a thread.
  bool Start();
  bool IsStarted() const { return m_thread.joinable(); }

  // How long the release waits for the worker.
  static constexpr int kJoinTimeoutMs = 10000;

private:
  // What the worker and its owner share: the job and whether it has finished.
  struct Shared {
    std::shared_ptr<Job> m_job;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
  };

  const char* m_sourceName;
  std::shared_ptr<Shared> m_shared;
  std::thread m_thread;
};
