/*
 * Turns the download's milestones into page events posted by name and makes its timer under its
 * own key; only the demo state event carries a value, "0".
 */
#include "launcher/repair/RipDownloadView.h"

#include "launcher/states/TimerKeys.h"

namespace RipDownload {

Strong<Timer> RipDownloadView::CreateTimer()
{
  return MakeTimer(TimerKey::RipDownload);
}

void RipDownloadView::OnStart()
{
  PostEvent("App.SetDemoState", {"0"});
  PostEvent("Repair.OnDownloadStart");
}

void RipDownloadView::OnComplete()
{
  PostEvent("Repair.OnDownloadComplete");
}

void RipDownloadView::OnTorrentError()
{
  PostEvent("Repair.OnError");
}

void RipDownloadView::OnLauncherRepair()
{
  PostEvent("Repair.OnLauncherRepair");
}

}  // namespace RipDownload
