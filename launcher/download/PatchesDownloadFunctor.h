#pragma once
// The patch download (command 300): writes the torrent file of every patch of the route into the patch
// folder, adds them all to one session (the "_1" patch files left out unless the download is full),
// reports progress while they download, and once all have finished assembles the CumulativePatch that the
// apply command hands to the patch tool. The finished download's "_1" files are deleted; the torrent and
// fast-resume files stay, so a restarted download resumes.
//
// Failures found while writing the torrent files are reported on the first tick (10 ms after the start):
// "Patching.OnTorrentError", "Launcher.OnAccessRightsError" or "Launcher.OnDiskSpaceError".
//
// Main thread only.

#include "documents/MultiPatch.h"
#include "launcher/download/PatchesDownloadView.h"
#include "launcher/download/TorrentBasedDownloadFunctor.h"
#include "net/PatchInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AppParams;

namespace PatchesDownload {

class PatchesDownloadFunctor final : public TorrentsBased::TorrentBasedDownloadFunctorBase {
public:
  // The job of `patches` in the patch folder of `params`; none when the view or the list is missing or
  // the session cannot be made.
  static Strong<PatchesDownloadFunctor> Create(Strong<PatchesDownloadView> view, const AppParams& params,
                                               Strong<PatchInfos> patches);

  PatchesDownloadFunctor(Strong<PatchesDownloadView> view, Strong<BitTorrent::ITorrentSession> session,
                         Strong<PatchInfos> patches, std::filesystem::path folder);

  // `full`: every file of every patch, the "_1" files included. False when the job cannot start (no timer,
  // no space checker, a torrent that cannot be added, or a failure the first tick reports).
  bool Start(bool full) override;

  // Empty until every torrent has finished and its files are on disk.
  const Strong<CumulativePatch>& GetResult() const { return m_result; }
  // The "_1" patch files left out, as the torrents name them.
  const std::vector<std::string>& GetSkippedFiles() const { return m_skippedFiles; }

private:
  static constexpr uint32_t kFailureTickMs = 10;
  static constexpr uint32_t kTickPeriodMs = 2000;

  // Adds the torrent wanting every file but its "_1" patch files, which join the skipped files; null when it
  // cannot be added.
  Strong<BitTorrent::ITorrent> AddWithoutSkippedFiles(const std::filesystem::path& torrentFile);
  // The downloaded files of each patch: its version file, its patch files, and the tool.
  Strong<CumulativePatch> ListDownloadedFiles() const;
  void OnDownloadComplete() override;

  Strong<PatchInfos> m_patches;
  std::vector<std::string> m_skippedFiles;
  const std::string m_toolName;         // lower case
  const std::string m_toolSignatureName;  // lower case
  const std::string m_versionFileName;  // "game.version"
  std::vector<Strong<BitTorrent::ITorrent>> m_torrents;
  Strong<CumulativePatch> m_result;
};

}  // namespace PatchesDownload
