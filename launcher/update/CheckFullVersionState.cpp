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
    : ThreadedCheckFunctor("FullCheckThread"), m_view(std::move(view)), m_params(std::move(params)),
      m_version(std::move(version))
{
}

CheckFullVersionFunctor::~CheckFullVersionFunctor()
{
  ReleaseThread();
  ApplyConfirmed();
}

bool CheckFullVersionFunctor::Start()
{
  m_view->OnStart();
  if (IsRunning())
    return false;
  Mailbox()->Clear();
  if (m_params->m_fullVersionConfirmed.GetBool()) {
    Mailbox()->ReportSuccess();
    return Launch(nullptr, m_view->CreateTimer(), kConfirmedPollMs);
  }
  FullCheckThread::Settings settings;
  settings.m_root = m_params->m_gameRoot;
  if (!settings.m_root.empty() && !settings.m_root.ends_with('/'))
    settings.m_root += '/';
  auto job = std::make_shared<FullCheckThread>(m_version, std::move(settings), Mailbox());
  if (!Launch(job, m_view->CreateTimer(), kCheckPollMs))
    return false;
  m_job = std::move(job);
  return true;
}

void CheckFullVersionFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_result == CheckMailbox::Result::None)
    return;
  ReleaseTimer();
  ReleaseThread();
  ApplyConfirmed();
  if (report.m_result == CheckMailbox::Result::Success)
    m_view->OnSuccess();
  else
    m_view->OnComplete();
}

void CheckFullVersionFunctor::ApplyConfirmed()
{
  if (!m_job || m_job->Confirmed() < 0)
    return;
  m_params->m_fullVersionConfirmed.Set(m_job->Confirmed() == 1);
  m_job = nullptr;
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
