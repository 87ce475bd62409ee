#pragma once
// How the repair application's worker reports to its functor (the IRepairer of the worker), and how the
// functor answers the worker's locked-file question. The worker writes only under the mailbox's lock; the
// functor's timer takes what changed on the main thread and does all page work there.
//
// Threads: IRepairer operations on the worker; Take, Answer and Abandon on the main thread.

#include "gamebase/Rip.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Repair {

class IRepairer {
public:
  virtual void ReportProgress(uint32_t percent) = 0;
  // Asks the user what to do about a file that cannot be replaced and waits for the answer without a time
  // limit: true to try again, false to give up. A second question while one is pending is a logic error and
  // answered false at once.
  virtual bool AskLockedFile(const std::string& source, const std::string& destination) = 0;
  // `files` with the code of each repaired file set to 0.
  virtual void ReportSuccess(std::vector<Game::RipFile> files) = 0;
  virtual void ReportFailure(int32_t code, std::vector<Game::RipFile> files) = 0;

protected:
  ~IRepairer() = default;
};

class RepairMailbox final : public IRepairer {
public:
  // The report kinds.
  enum class Kind { kNone = 0, kLockedFile = 1, kSuccess = 2, kFailure = 3 };

  struct Report {
    uint32_t m_progress = 0;
    Kind m_kind = Kind::kNone;
    int32_t m_failureCode = 0;
    std::string m_source;       // kLockedFile
    std::string m_destination;  // kLockedFile
    std::vector<Game::RipFile> m_files;  // kSuccess, kFailure
  };

  void ReportProgress(uint32_t percent) override;
  bool AskLockedFile(const std::string& source, const std::string& destination) override;
  void ReportSuccess(std::vector<Game::RipFile> files) override;
  void ReportFailure(int32_t code, std::vector<Game::RipFile> files) override;

  // Called (on the worker) after a question or a result was posted, so that the owner takes it at once rather
  // than on its next poll. Set before the worker starts.
  void SetWake(std::function<void()> wake) { m_wake = std::move(wake); }

  // Main thread: what changed since the last Take (the question, once); false when nothing did.
  bool Take(Report& report);
  // Main thread: answers the pending question (true: retry); false when no question is pending.
  bool Answer(bool retry);
  // Main thread: gives up the pending question and every later one (the application is being released).
  void Abandon();

private:
  enum class Question { kNone, kPending, kRetry, kAbort };

  std::mutex m_mutex;
  std::condition_variable m_answered;
  bool m_changed = false;
  bool m_abandoned = false;
  Question m_question = Question::kNone;
  Report m_pending;
  std::function<void()> m_wake;
};

}  // namespace Repair
