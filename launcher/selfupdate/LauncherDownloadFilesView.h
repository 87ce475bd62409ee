#pragma once
// The page events of command 2701 (the launcher's files) besides the shared download events, its timer,
// and the completion time-out ("LauncherDownload.OnDownloadCompleteTimeout").
//
// Main thread only.

#include "launcher/download/CompletionTimeout.h"
#include "launcher/download/TorrentBasedDownloadView.h"

namespace LauncherDownloadFiles {

class LauncherDownloadFilesView final : public TorrentsBased::TorrentBasedDownloadViewBase {
public:
  using TorrentBasedDownloadViewBase::TorrentBasedDownloadViewBase;

  // Key TimerKey::LauncherDownloadFiles.
  Strong<Timer> CreateTimer() override;
  // "LauncherDownload.OnStartFilesDownload".
  void OnStart() override;
  // "LauncherDownload.OnFinishFilesDownload": the page answers with command 2702 and its action code.
  void OnComplete() override;
  void OnIdle(uint64_t elapsedMs) override;
  // "LauncherDownload.OnTorrentError": the torrent could not be added or did not finish, or the downloaded
  // copy was refused.
  void OnTorrentError() override;

private:
  TorrentsBased::CompletionTimeout m_completionTimeout;
  bool m_completionReported = false;
};

}  // namespace LauncherDownloadFiles
