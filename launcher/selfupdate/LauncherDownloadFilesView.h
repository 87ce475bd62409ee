#pragma once
// The page events of command 2701 (the launcher's files) besides the shared download events, its timer,
// and the completion time-out ("LauncherDownload.OnDownloadCompleteTimeout").
//
// Main thread only.

#include "launcher/download/TorrentBasedDownloadView.h"

namespace LauncherDownloadFiles {

class LauncherDownloadFilesView final : public TorrentsBased::TimedCompletionDownloadView {
public:
  using TimedCompletionDownloadView::TimedCompletionDownloadView;

  // Key TimerKey::LauncherDownloadFiles.
  Strong<Timer> CreateTimer() override;
  // "LauncherDownload.OnStartFilesDownload".
  void OnStart() override;
  // "LauncherDownload.OnFinishFilesDownload": the page answers with command 2702 and its action code.
  void OnComplete() override;
  // "LauncherDownload.OnTorrentError": the torrent could not be added or did not finish, or the downloaded
  // copy was refused.
  void OnTorrentError() override;

private:
  // "LauncherDownload.OnDownloadCompleteTimeout".
  void OnCompletionTimeout() override;
};

}  // namespace LauncherDownloadFiles
