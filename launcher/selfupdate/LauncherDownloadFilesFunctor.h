#pragma once
// Command 2701: downloads the launcher's files of the stored "Launcher.torrent" into its temporary folder,
// with the shared progress reports, until the torrent has finished and its resume data is saved.
//
// Main thread only.

#include "launcher/download/TorrentBasedDownloadFunctor.h"
#include "launcher/selfupdate/LauncherDownloadFilesView.h"

#include <filesystem>

namespace LauncherDownloadFiles {

class LauncherDownloadFilesFunctor final : public TorrentsBased::TorrentBasedDownloadFunctorBase {
public:
  // The job of the torrent file `torrentPath`, downloading into its folder; none when the view is missing or
  // the session cannot be made.
  static Strong<LauncherDownloadFilesFunctor> Create(Strong<LauncherDownloadFilesView> view,
                                                     const std::filesystem::path& torrentPath);

  LauncherDownloadFilesFunctor(Strong<LauncherDownloadFilesView> view, Strong<BitTorrent::ITorrentSession> session,
                               std::filesystem::path torrentPath);

  // Adds the torrent (the flag is not used: every file is wanted) and starts the 2000 ms ticks. False, after
  // "LauncherDownload.OnTorrentError" when the torrent cannot be added.
  bool Start(bool full) override;

private:
  // The files are complete: the page is told.
  void OnDownloadComplete() override;

  static constexpr uint32_t kTickPeriodMs = 2000;

  std::filesystem::path m_torrentPath;
  Strong<BitTorrent::ITorrent> m_torrent;
};

}  // namespace LauncherDownloadFiles
