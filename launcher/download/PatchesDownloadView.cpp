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
  m_completionReported = true;
}

void PatchesDownloadView::OnIdle(uint64_t elapsedMs)
{
  if (TorrentsBased::GetPrePatchMode().m_active || !IsAllLoaded() || m_timeoutReported || m_completionReported) {
    m_loadedForMs = 0;
    return;
  }
  m_loadedForMs += elapsedMs;
  if (m_loadedForMs > kCompletionTimeoutMs) {
    m_timeoutReported = true;
    PostEvent("Patching.OnDownloadCompleteTimeout");
  }
}

void PatchesDownloadView::OnTorrentError()
{
  PostEvent("Patching.OnTorrentError");
}

}  // namespace PatchesDownload
