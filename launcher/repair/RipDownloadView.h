#pragma once
// The repair download's page events (the "Repair" group besides the shared download events) and its timer.
//
// Main thread only.

#include "launcher/download/TorrentBasedDownloadView.h"

namespace RipDownload {

class RipDownloadView final : public TorrentsBased::TorrentBasedDownloadViewBase {
public:
  using TorrentBasedDownloadViewBase::TorrentBasedDownloadViewBase;

  // Key TimerKey::RipDownload.
  Strong<Timer> CreateTimer() override;
  // "App.SetDemoState" with "0", then "Repair.OnDownloadStart".
  void OnStart() override;
  // "Repair.OnDownloadComplete": the page goes on with the application (6000).
  void OnComplete() override;
  // "Repair.OnError": the package cannot be downloaded.
  void OnTorrentError() override;
  // "Repair.OnLauncherRepair": a damaged file is the launcher's own; the page reinstalls the launcher.
  void OnLauncherRepair();
};

}  // namespace RipDownload
