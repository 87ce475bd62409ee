#include "launcher/selfupdate/LauncherDownloadFilesFunctor.h"

#include "basic/Report.h"
#include "launcher/download/DownloadSession.h"

#include <utility>

namespace LauncherDownloadFiles {
namespace fs = std::filesystem;
using namespace TorrentsBased;

Strong<LauncherDownloadFilesFunctor> LauncherDownloadFilesFunctor::Create(Strong<LauncherDownloadFilesView> view,
                                                                          const fs::path& torrentPath)
{
  if (!view || torrentPath.empty())
    return nullptr;
  Strong<BitTorrent::ITorrentSession> session = CreateDownloadSession(torrentPath.parent_path());
  if (!session)
    return nullptr;
  return MakeStrong<LauncherDownloadFilesFunctor>(std::move(view), std::move(session), torrentPath);
}

LauncherDownloadFilesFunctor::LauncherDownloadFilesFunctor(Strong<LauncherDownloadFilesView> view,
                                                           Strong<BitTorrent::ITorrentSession> session,
                                                           fs::path torrentPath)
    : TorrentBasedDownloadFunctorBase(std::move(view), std::move(session), torrentPath.parent_path()),
      m_torrentPath(std::move(torrentPath))
{
}

bool LauncherDownloadFilesFunctor::Start(bool)
{
  m_torrent = GetSession()->AddTorrent(m_torrentPath);
  if (!m_torrent) {
    ReleaseSession();
    GetView()->OnTorrentError();
    return false;
  }
  Watch(m_torrent);
  if (!CreateSpaceChecker() || !CreateTimer())
    return false;
  InstallAlertHandler();
  if (!StartTimer(kTickPeriodMs)) {
    LeaveTimer();
    return false;
  }
  // The limit holds from the first request on.
  ManageSpeed();
  m_torrent->SetPaused(false);
  GetView()->OnStart();
  return true;
}

bool LauncherDownloadFilesFunctor::Tick(uint64_t elapsedMs)
{
  // A report may lead the page to replace this job.
  Strong<LauncherDownloadFilesFunctor> keepAlive(this);
  if (!GetTimer())
    return true;
  PollSession();
  switch (GetStatus()) {
  case kDownloading:
  case kActiveAgain:
    ManageSpeed();
    Report(elapsedMs);
    break;
  case kDiskSpaceFailure:
    ReportDiskSpace();
    break;
  case kAllFinished:
    if (!GetSession()->GetFlag())
      return true;
    OnResumeDataSaved();
    break;
  default:
    if (NeedsSpeedManagement())
      ManageSpeed();
  }
  GetView()->OnIdle(elapsedMs);
  return true;
}

void LauncherDownloadFilesFunctor::OnResumeDataSaved()
{
  LeaveTimer();
  GetView()->OnComplete();
}

void LauncherDownloadFilesFunctor::OnTorrentFinished()
{
  if (!IsRunning())
    return;
  const int state = m_torrent->GetState();
  if (state == 4 || state == 5) {
    SetStatus(kAllFinished);
    return;
  }
  KR_REPORT("Torrent %s finished in state %d", m_torrent->GetName().c_str(), state);
  GetView()->OnTorrentError();
}

}  // namespace LauncherDownloadFiles
