#include "launcher/checks/FullCheckJob.h"

#include "gamebase/FullCheck.h"
#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/states/Timer.h"

#include <utility>

FullCheckThread::FullCheckThread(Strong<Game::IGameVersion> version, Settings settings,
                                 std::shared_ptr<IChecker> checker)
    : m_version(std::move(version)), m_settings(std::move(settings)), m_checker(std::move(checker))
{
}

void FullCheckThread::Run()
{
  Game::FullCheckSettings settings{m_settings.m_root, m_settings.m_markedOnly, Game::OwnModulesUnder(m_settings.m_root)};
  Game::FullCheckOutcome outcome = Game::FullCheck::Run(
      *m_version, settings, [this] { return m_stop || CheckFlags::FullCheckStop(); },
      [this](uint32_t percent) { m_checker->ReportProgress(percent); });
  const bool intact = outcome.m_rip->m_files.empty();
  m_confirmed = intact && outcome.m_allProcessed && (!m_settings.m_markedOnly || m_settings.m_wasConfirmed);
  if (intact)
    m_checker->ReportSuccess();
  else
    m_checker->ReportFailure(std::move(outcome.m_rip));
}

FullCheckJobFunctor::FullCheckJobFunctor(Strong<AppParams> params, Strong<Game::IGameVersion> version)
    : ThreadedCheckFunctor("FullCheckThread"), m_params(std::move(params)), m_version(std::move(version))
{
}

FullCheckJobFunctor::~FullCheckJobFunctor()
{
  // A check released before its report was taken (the exit command) still leaves its verdict.
  ReleaseThread();
  ApplyConfirmed();
}

FullCheckThread::Settings FullCheckJobFunctor::GameRootSettings() const
{
  FullCheckThread::Settings settings;
  settings.m_root = m_params->m_gameRoot;
  if (!settings.m_root.empty() && !settings.m_root.ends_with('/'))
    settings.m_root += '/';
  return settings;
}

bool FullCheckJobFunctor::LaunchFullCheck(FullCheckThread::Settings settings, Strong<Timer> timer, uint32_t periodMs)
{
  auto job = std::make_shared<FullCheckThread>(m_version, std::move(settings), Mailbox());
  if (!Launch(job, std::move(timer), periodMs))
    return false;
  m_job = std::move(job);
  return true;
}

void FullCheckJobFunctor::EndFullCheck()
{
  ReleaseTimer();
  ReleaseThread();
  ApplyConfirmed();
}

void FullCheckJobFunctor::ApplyConfirmed()
{
  if (!m_job || m_job->Confirmed() < 0)
    return;
  m_params->m_fullVersionConfirmed.Set(m_job->Confirmed() == 1);
  m_job = nullptr;
}
