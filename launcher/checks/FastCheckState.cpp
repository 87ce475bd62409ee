#include "launcher/checks/FastCheckState.h"

#include "launcher/app/AppParams.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/TimerKeys.h"

#include <utility>

namespace {

constexpr uint32_t kPollPeriodMs = 500;

}  // namespace

Strong<Timer> FastCheckView::CreateTimer()
{
  return MakeTimer(TimerKey::FastCheck);
}

void FastCheckView::Run()
{
  PostEvent("FastCheck.Run");
}

void FastCheckView::OnSuccess()
{
  PostEvent("FastCheck.OnSuccess");
}

void FastCheckView::OnFail()
{
  PostEvent("FastCheck.OnFail");
}

FastCheckThread::FastCheckThread(Strong<Game::IGameVersion> version, bool markedOnly, std::shared_ptr<IChecker> checker)
    : m_version(std::move(version)), m_markedOnly(markedOnly), m_checker(std::move(checker))
{
}

void FastCheckThread::Run()
{
  std::string failedPath;
  if (m_version->Check(failedPath, m_markedOnly) == Game::CheckOk)
    m_checker->ReportSuccess();
  else
    m_checker->ReportFailure(nullptr);
}

FastCheckFunctor::FastCheckFunctor(Strong<FastCheckView> view, Strong<Game::IGameVersion> version)
    : ThreadedCheckFunctor("FastCheckThread"), m_view(std::move(view)), m_version(std::move(version))
{
}

bool FastCheckFunctor::Start()
{
  m_view->Run();
  if (IsRunning())
    return false;
  Mailbox()->Clear();
  auto job = std::make_shared<FastCheckThread>(m_version, DownloadFlags::ProgressiveDownload(), Mailbox());
  return Launch(std::move(job), m_view->CreateTimer(), kPollPeriodMs);
}

void FastCheckFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_result == CheckMailbox::Result::None)
    return;
  ReleaseTimer();
  ReleaseThread();
  if (report.m_result == CheckMailbox::Result::Success)
    m_view->OnSuccess();
  else
    m_view->OnFail();
}

Strong<FastCheckState> FastCheckState::Create(IMainWindow* window, AppParams& params)
{
  Strong<Game::IGameVersion> version = params.GetGameVersion();
  if (!version)
    return nullptr;
  Strong<FastCheckView> view = MakeStrong<FastCheckView>(window);
  return Strong<FastCheckState>(new FastCheckState(MakeStrong<FastCheckFunctor>(std::move(view), std::move(version))));
}
