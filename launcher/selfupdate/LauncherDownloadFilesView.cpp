/*
 * Gives the shared torrent download the timer key and the page event names of the launcher's own
 * files.
 */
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
  // Completion is marked before the event is posted, so the mark already stands when the page
  // answers.
  MarkCompletionReported();
  PostEvent("LauncherDownload.OnFinishFilesDownload");
}

void LauncherDownloadFilesView::OnCompletionTimeout()
{
  PostEvent("LauncherDownload.OnDownloadCompleteTimeout");
}

void LauncherDownloadFilesView::OnTorrentError()
{
  PostEvent("LauncherDownload.OnTorrentError");
}

}  // namespace LauncherDownloadFiles
