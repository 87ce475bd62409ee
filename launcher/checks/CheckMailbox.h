#pragma once
// How a check's worker reports to its functor. The worker calls the IChecker operations; the functor's
// timer takes what changed on the main thread and does all page work there.
//
// Threads: IChecker operations from the worker (any thread); Take and Clear on the main thread.

#include "basic/RefCounter.h"
#include "gamebase/Rip.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class IChecker {
public:
  virtual void ReportProgress(uint32_t percent) = 0;
  virtual void ReportSuccess() = 0;
  // `rip`: the damaged files of a full check; the other checks pass none.
  virtual void ReportFailure(Strong<Game::Rip> rip) = 0;

protected:
  ~IChecker() = default;
};

class CheckMailbox final : public IChecker {
public:
  enum class Result { None = 0, Success = 1, Failure = 2 };

  // What changed since the last Take.
  struct Report {
    bool m_progressChanged = false;
    uint32_t m_progress = 0;
    Result m_result = Result::None;
    Strong<Game::Rip> m_rip;
    std::vector<std::string> m_folders;
  };

  void ReportProgress(uint32_t percent) override;
  void ReportSuccess() override;
  void ReportFailure(Strong<Game::Rip> rip) override;
  // The folders of an attribute check's failure; posted together with the next result.
  void SetFailedFolders(std::vector<std::string> folders);

  // Main thread: moves out what changed; false when nothing did.
  bool Take(Report& report);
  // Main thread: forgets everything pending.
  void Clear();

private:
  static constexpr uint32_t kNoProgress = UINT32_MAX;

  // The last percentage posted, read without the lock.
  std::atomic<uint32_t> m_lastProgress = kNoProgress;
  std::mutex m_mutex;
  bool m_changed = false;
  Report m_pending;
};
