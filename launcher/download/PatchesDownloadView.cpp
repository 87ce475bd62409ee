#include "launcher/download/PatchesDownloadView.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/download/PrePatchMode.h"
#include "launcher/states/TimerKeys.h"

namespace PatchesDownload {
namespace {

GlobalVar s_prepatchReady("prepatch_ready");

}  // namespace

Strong<Timer> PatchesDownloadView::CreateTimer()
{
  return MakeTimer(TimerKey::PatchesDownload);
}

void PatchesDownloadView::OnStart()
{
  PostEvent("Patching.OnDownloadStart");
}

void PatchesDownloadView::OnComplete()
{
  const TorrentsBased::PrePatchMode& prePatch = TorrentsBased::GetPrePatchMode();
  if (prePatch.m_active) {
    s_prepatchReady.Set(prePatch.m_version);
    Config::UserSettings().Save();
  }
  PostEvent("Patching.OnDownloadComplete");
  MarkCompletionReported();
}

bool PatchesDownloadView::MayTimeOut() const
{
  return !TorrentsBased::GetPrePatchMode().m_active;
}

void PatchesDownloadView::OnCompletionTimeout()
{
  PostEvent("Patching.OnDownloadCompleteTimeout");
}

void PatchesDownloadView::OnTorrentError()
{
  PostEvent("Patching.OnTorrentError");
}

}  // namespace PatchesDownload
