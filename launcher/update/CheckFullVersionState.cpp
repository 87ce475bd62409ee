#include "launcher/update/CheckFullVersionState.h"

#include "launcher/app/AppParams.h"
#include "launcher/states/TimerKeys.h"

#include <utility>

Strong<Timer> CheckFullVersionView::CreateTimer()
{
  return MakeTimer(TimerKey::CheckFullVersion);
}

void CheckFullVersionView::OnStart()
{
  PostEvent("CheckFullVersion.OnStart");
}

void CheckFullVersionView::OnSuccess()
{
  PostEvent("CheckFullVersion.OnSuccess");
}

void CheckFullVersionView::OnComplete()
{
  PostEvent("CheckFullVersion.OnComplete");
}

CheckFullVersionFunctor::CheckFullVersionFunctor(Strong<CheckFullVersionView> view, Strong<AppParams> params,
                                                 Strong<Game::IGameVersion> version)
    : FullCheckJobFunctor(std::move(params), std::move(version)), m_view(std::move(view))
{
}

bool CheckFullVersionFunctor::Start()
{
  m_view->OnStart();
  if (IsRunning())
    return false;
  Mailbox()->Clear();
  if (Params().m_fullVersionConfirmed.GetBool()) {
    Mailbox()->ReportSuccess();
    return Launch(nullptr, m_view->CreateTimer(), kConfirmedPollMs);
  }
  return LaunchFullCheck(GameRootSettings(), m_view->CreateTimer(), kCheckPollMs);
}

void CheckFullVersionFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_result == CheckMailbox::Result::None)
    return;
  EndFullCheck();
  if (report.m_result == CheckMailbox::Result::Success)
    m_view->OnSuccess();
  else
    m_view->OnComplete();
}

Strong<CheckFullVersionState> CheckFullVersionState::Create(IMainWindow* window, Strong<AppParams> params)
{
  Strong<Game::IGameVersion> version = params->GetGameVersion();
  if (!version)
    return nullptr;
  Strong<CheckFullVersionView> view = MakeStrong<CheckFullVersionView>(window);
  return MakeStrong<CheckFullVersionState>(
      MakeStrong<CheckFullVersionFunctor>(std::move(view), std::move(params), std::move(version)));
}
