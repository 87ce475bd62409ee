#include "launcher/checks/FullCheckState.h"

#include "gamebase/FullCheck.h"
#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/TimerKeys.h"

#include <utility>

namespace {

constexpr uint32_t kPollPeriodMs = 500;

std::vector<std::string> FileArguments(const Game::Rip& rip)
{
  std::vector<std::string> args;
  for (size_t i = 0; i < rip.m_files.size(); ++i) {
    const Game::RipFile& file = rip.m_files[i];
    args.push_back(file.m_path);
    args.push_back(std::to_string(file.m_size));
    args.push_back(std::to_string(file.m_code));
    args.push_back(std::to_string(i));
  }
  return args;
}

}  // namespace

Strong<Timer> FullCheckView::CreateTimer()
{
  return MakeTimer(TimerKey::FullCheck);
}

void FullCheckView::OnStart()
{
  PostEvent("FullCheck.OnStart");
}

void FullCheckView::OnProgress(uint32_t percent)
{
  PostEvent("FullCheck.OnProgress", {std::to_string(percent)});
}

void FullCheckView::OnSuccess()
{
  PostEvent("FullCheck.OnSuccess");
}

void FullCheckView::OnComplete(const Game::Rip& rip)
{
  PostEvent("FullCheck.OnComplete", FileArguments(rip));
}

void FullCheckView::OnSystemCrash(const Game::Rip& rip)
{
  PostEvent("FullCheck.OnSystemCrash", FileArguments(rip));
}

void FullCheckView::OnFailGameVersion()
{
  PostEvent("FullCheck.OnFailGameVersion");
}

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

Strong<FullCheckFunctor> FullCheckFunctor::Create(Strong<FullCheckView> view, Strong<AppParams> params)
{
  Strong<Game::IGameVersion> version = params->GetGameVersion();
  if (!version) {
    view->OnFailGameVersion();
    return nullptr;
  }
  return Strong<FullCheckFunctor>(new FullCheckFunctor(std::move(view), std::move(params), std::move(version)));
}

FullCheckFunctor::FullCheckFunctor(Strong<FullCheckView> view, Strong<AppParams> params,
                                   Strong<Game::IGameVersion> version)
    : ThreadedCheckFunctor("FullCheckThread"), m_view(std::move(view)), m_params(std::move(params)),
      m_version(std::move(version))
{
}

FullCheckFunctor::~FullCheckFunctor()
{
  // A check released before its report was taken (the exit command) still leaves its verdict.
  ReleaseThread();
  ApplyConfirmed();
}

bool FullCheckFunctor::Start()
{
  m_view->OnStart();
  if (IsRunning())
    return false;
  Mailbox()->Clear();
  m_rip = nullptr;
  // A stop request belongs to the check it was made for.
  CheckFlags::FullCheckStop() = false;
  FullCheckThread::Settings settings;
  settings.m_root = m_params->m_gameRoot;
  if (!settings.m_root.empty() && !settings.m_root.ends_with('/'))
    settings.m_root += '/';
  settings.m_markedOnly = CheckFlags::MinimumCheck() && DownloadFlags::ProgressiveDownload();
  settings.m_wasConfirmed = m_params->m_fullVersionConfirmed.GetBool();
  auto job = std::make_shared<FullCheckThread>(m_version, std::move(settings), Mailbox());
  if (!Launch(job, m_view->CreateTimer(), kPollPeriodMs))
    return false;
  m_job = std::move(job);
  return true;
}

void FullCheckFunctor::ApplyConfirmed()
{
  if (!m_job || m_job->Confirmed() < 0)
    return;
  m_params->m_fullVersionConfirmed.Set(m_job->Confirmed() == 1);
  m_job = nullptr;
}

Strong<Game::Rip> FullCheckFunctor::GetRip() const
{
  return m_rip && !m_rip->m_systemCrash ? m_rip : nullptr;
}

void FullCheckFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_progressChanged)
    m_view->OnProgress(report.m_progress);
  if (report.m_result == CheckMailbox::Result::None)
    return;
  ReleaseTimer();
  ReleaseThread();
  ApplyConfirmed();
  if (report.m_result == CheckMailbox::Result::Success) {
    m_view->OnSuccess();
    return;
  }
  m_rip = std::move(report.m_rip);
  if (m_rip->m_systemCrash)
    m_view->OnSystemCrash(*m_rip);
  else
    m_view->OnComplete(*m_rip);
}

bool FullCheckState::OnCommand(int32_t code, const std::string& param)
{
  if (code == CommandCode::AppExit) {
    CheckFlags::FullCheckStop() = true;
    m_functor = nullptr;
  }
  return false;
}
