#pragma once
// The patch download's page events (the "Patching" group besides the shared download events), its timer,
// and the completion time-out: when every byte is loaded but the torrents do not report finishing within
// 300 s, the page is told once ("Patching.OnDownloadCompleteTimeout") and offers a restart.
//
// Main thread only.

#include "launcher/download/TorrentBasedDownloadView.h"

namespace PatchesDownload {

class PatchesDownloadView final : public TorrentsBased::TimedCompletionDownloadView {
public:
  using TimedCompletionDownloadView::TimedCompletionDownloadView;

  // Key TimerKey::PatchesDownload.
  Strong<Timer> CreateTimer() override;
  // "Patching.OnDownloadStart".
  void OnStart() override;
  // "Patching.OnDownloadComplete"; in pre-patch mode the pre-patched version is first stored as
  // "prepatch_ready" in the user settings file.
  void OnComplete() override;
  // "Patching.OnTorrentError".
  void OnTorrentError() override;

private:
  // A pre-patch download beside the game has no time-out.
  bool MayTimeOut() const override;
  // "Patching.OnDownloadCompleteTimeout".
  void OnCompletionTimeout() override;
};

}  // namespace PatchesDownload
