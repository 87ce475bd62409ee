/*
 * Passes progress, one locked-file question at a time and the final result from the repair worker
 * to the main thread through a single pending report guarded by one mutex. The worker posts into
 * it, and Take copies it out when something changed. A question holds the worker until Answer or
 * Abandon moves its state off pending.
 */
#include "launcher/repair/RepairMailbox.h"

#include "basic/Report.h"

#include <utility>

namespace Repair {

// No wake here: progress waits for the owner's next poll, so 10 and then 11 before a Take are told
// as 11 only.
void RepairMailbox::ReportProgress(uint32_t percent)
{
  std::lock_guard lock(m_mutex);
  m_pending.m_progress = percent;
  m_changed = true;
}

bool RepairMailbox::AskLockedFile(const std::string& source, const std::string& destination)
{
  std::unique_lock lock(m_mutex);
  if (m_question == Question::kPending) {
    Basic::Report("RepairFunctor", __LINE__, "internal logic error");
    return false;
  }
  if (m_abandoned)
    return false;
  m_question = Question::kPending;
  m_pending.m_kind = Kind::kLockedFile;
  m_pending.m_source = source;
  m_pending.m_destination = destination;
  m_changed = true;
  if (m_wake)
    m_wake();
  // The wait releases the lock so that Answer can run, and the predicate ignores spurious
  // wake-ups.
  m_answered.wait(lock, [this] { return m_question != Question::kPending; });
  const bool retry = m_question == Question::kRetry;
  m_question = Question::kNone;
  return retry;
}

void RepairMailbox::ReportSuccess(std::vector<Game::RipFile> files)
{
  {
    std::lock_guard lock(m_mutex);
    m_pending.m_kind = Kind::kSuccess;
    m_pending.m_files = std::move(files);
    m_changed = true;
  }
  if (m_wake)
    m_wake();
}

void RepairMailbox::ReportFailure(int32_t code, std::vector<Game::RipFile> files)
{
  {
    std::lock_guard lock(m_mutex);
    m_pending.m_kind = Kind::kFailure;
    m_pending.m_failureCode = code;
    m_pending.m_files = std::move(files);
    m_changed = true;
  }
  if (m_wake)
    m_wake();
}

bool RepairMailbox::Take(Report& report)
{
  std::lock_guard lock(m_mutex);
  if (!m_changed)
    return false;
  m_changed = false;
  report = m_pending;
  // A question or a result is told once; the progress stays for the next report.
  m_pending.m_kind = Kind::kNone;
  m_pending.m_files.clear();
  return true;
}

bool RepairMailbox::Answer(bool retry)
{
  {
    std::lock_guard lock(m_mutex);
    if (m_question != Question::kPending)
      return false;
    m_question = retry ? Question::kRetry : Question::kAbort;
  }
  m_answered.notify_all();
  return true;
}

void RepairMailbox::Abandon()
{
  {
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    // Without this a worker already waiting would stay blocked; later questions are refused by the
    // flag.
    if (m_question == Question::kPending)
      m_question = Question::kAbort;
  }
  m_answered.notify_all();
}

}  // namespace Repair
