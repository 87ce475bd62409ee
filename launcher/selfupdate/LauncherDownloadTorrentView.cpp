#include "launcher/selfupdate/LauncherDownloadTorrentView.h"

#include "launcher/states/TimerKeys.h"

#include <string>

namespace LauncherDownloadTorrent {

Strong<Timer> LauncherDownloadTorrentView::CreateTimer()
{
  return MakeTimer(TimerKey::LauncherDownloadTorrent);
}

void LauncherDownloadTorrentView::OnStart()
{
  PostEvent("LauncherDownload.OnStartTorrentDownload");
}

void LauncherDownloadTorrentView::OnFinish()
{
  PostEvent("LauncherDownload.OnFinishTorrentDownload");
}

void LauncherDownloadTorrentView::OnServerError(int code)
{
  PostEvent("LauncherDownload.OnServerError", {std::to_string(code)});
}

void LauncherDownloadTorrentView::OnLogicError(int code)
{
  PostEvent("LauncherDownload.OnLogicError", {std::to_string(code)});
}

void LauncherDownloadTorrentView::OnAccessRightsError()
{
  PostEvent("Launcher.OnAccessRightsError");
}

}  // namespace LauncherDownloadTorrent
