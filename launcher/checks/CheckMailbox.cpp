#include "launcher/checks/CheckMailbox.h"

#include <utility>

void CheckMailbox::ReportProgress(uint32_t percent)
{
  // The full check reports after every file, the percentage changes a hundred times: the lock is taken only
  // then, so that a worker at background priority rarely holds it when the main thread's tick wants it.
  if (m_lastProgress.exchange(percent) == percent)
    return;
  std::lock_guard lock(m_mutex);
  m_pending.m_progress = percent;
  m_pending.m_progressChanged = true;
  m_changed = true;
}

void CheckMailbox::ReportSuccess()
{
  std::lock_guard lock(m_mutex);
  m_pending.m_result = Result::Success;
  m_changed = true;
}

void CheckMailbox::ReportFailure(Strong<Game::Rip> rip)
{
  std::lock_guard lock(m_mutex);
  m_pending.m_result = Result::Failure;
  m_pending.m_rip = std::move(rip);
  m_changed = true;
}

void CheckMailbox::SetFailedFolders(std::vector<std::string> folders)
{
  std::lock_guard lock(m_mutex);
  m_pending.m_folders = std::move(folders);
}

bool CheckMailbox::Take(Report& report)
{
  std::lock_guard lock(m_mutex);
  if (!m_changed)
    return false;
  report = std::move(m_pending);
  m_pending = Report();
  m_changed = false;
  return true;
}

void CheckMailbox::Clear()
{
  m_lastProgress = kNoProgress;
  std::lock_guard lock(m_mutex);
  m_pending = Report();
  m_changed = false;
}
