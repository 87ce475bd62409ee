#pragma once
// One thread for the torrent session's blocking work, run in the order posted: the library's peer lists
// (a synchronous call that waits for the library's busy network thread), log lines and resume files (whose
// writes and syncs the kernel holds back while a download fills the disk cache). The main loop must not wait
// for any of them.
//
// Threads: Post from any thread; the jobs run on the side thread. The owner's thread destroys it: the jobs
// already posted run first, then the thread is joined.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace BitTorrent::Detail {

class SideThread {
public:
  SideThread();
  ~SideThread();
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;

  void Post(std::function<void()> job);

private:
  void Run();

  std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;  // last: started once the members above exist
};

}  // namespace BitTorrent::Detail
