#include "launcher/selfupdate/LauncherDownloadFilesView.h"

#include "launcher/states/TimerKeys.h"

namespace LauncherDownloadFiles {

Strong<Timer> LauncherDownloadFilesView::CreateTimer()
{
  return MakeTimer(TimerKey::LauncherDownloadFiles);
}

void LauncherDownloadFilesView::OnStart()
{
  PostEvent("LauncherDownload.OnStartFilesDownload");
}

void LauncherDownloadFilesView::OnComplete()
{
  m_completionReported = true;
  PostEvent("LauncherDownload.OnFinishFilesDownload");
}

void LauncherDownloadFilesView::OnIdle(uint64_t elapsedMs)
{
  if (m_completionTimeout.Advance(elapsedMs, IsAllLoaded() && !m_completionReported))
    PostEvent("LauncherDownload.OnDownloadCompleteTimeout");
}

void LauncherDownloadFilesView::OnTorrentError()
{
  PostEvent("LauncherDownload.OnTorrentError");
}

}  // namespace LauncherDownloadFiles
