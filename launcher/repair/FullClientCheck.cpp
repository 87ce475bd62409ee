#include "launcher/repair/FullClientCheck.h"

#include "launcher/checks/FullCheckJob.h"
#include "launcher/states/TimerKeys.h"

#include <memory>
#include <utility>

namespace Repair {

Strong<Timer> FullClientCheckView::CreateTimer()
{
  return MakeTimer(TimerKey::FullCheck);
}

void FullClientCheckView::OnChecking()
{
  PostEvent("Downloader.OnChecking");
}

FullClientCheckFunctor::FullClientCheckFunctor(Strong<FullClientCheckView> view, std::string gameRoot,
                                               Strong<Game::IGameVersion> serverVersion)
    : ThreadedCheckFunctor("FullCheckThread"), m_view(std::move(view)), m_gameRoot(std::move(gameRoot)),
      m_serverVersion(std::move(serverVersion))
{
  if (!m_gameRoot.empty() && !m_gameRoot.ends_with('/'))
    m_gameRoot += '/';
}

bool FullClientCheckFunctor::Start()
{
  if (IsRunning())
    return false;
  FullCheckThread::Settings settings;
  settings.m_root = m_gameRoot;
  auto job = std::make_shared<FullCheckThread>(m_serverVersion, std::move(settings), Mailbox());
  if (!Launch(std::move(job), m_view->CreateTimer(), kPollPeriodMs))
    return false;
  m_view->OnChecking();
  return true;
}

void FullClientCheckFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_result == CheckMailbox::Result::None)
    return;
  ReleaseTimer();
  ReleaseThread();
  Strong<Game::Rip> missing = report.m_rip ? report.m_rip : MakeStrong<Game::Rip>();
  m_end.Raise(missing);
}

}  // namespace Repair
