#include "launcher/checks/FullCheckState.h"

#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/TimerKeys.h"

#include <utility>

namespace {

constexpr uint32_t kPollPeriodMs = 500;

}  // namespace

std::vector<std::string> RipFileArguments(const std::vector<Game::RipFile>& files)
{
  std::vector<std::string> args;
  for (size_t i = 0; i < files.size(); ++i) {
    const Game::RipFile& file = files[i];
    args.push_back(file.m_path);
    args.push_back(std::to_string(file.m_size));
    args.push_back(std::to_string(file.m_code));
    args.push_back(std::to_string(i));
  }
  return args;
}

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
  PostEvent("FullCheck.OnComplete", RipFileArguments(rip.m_files));
}

void FullCheckView::OnSystemCrash(const Game::Rip& rip)
{
  PostEvent("FullCheck.OnSystemCrash", RipFileArguments(rip.m_files));
}

void FullCheckView::OnFailGameVersion()
{
  PostEvent("FullCheck.OnFailGameVersion");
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
    : FullCheckJobFunctor(std::move(params), std::move(version)), m_view(std::move(view))
{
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
  FullCheckThread::Settings settings = GameRootSettings();
  settings.m_markedOnly = CheckFlags::MinimumCheck() && DownloadFlags::ProgressiveDownload();
  settings.m_wasConfirmed = Params().m_fullVersionConfirmed.GetBool();
  return LaunchFullCheck(std::move(settings), m_view->CreateTimer(), kPollPeriodMs);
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
  EndFullCheck();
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
