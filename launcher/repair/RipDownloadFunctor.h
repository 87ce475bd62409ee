#pragma once
// The repair download (command 600): fetches the files a repair needs from the repair package's torrent,
// into the patch folder. The start writes the repair torrent (under its server name) and the launcher's
// torrent ("Launcher.torrent") into the folder, and wants from the repair torrent only the damaged files
// that are not empty: the library then asks its peers and web seeds for those files' pieces alone.
//
// When a damaged file is one of the launcher's own, nothing is downloaded: "Repair.OnLauncherRepair" tells
// the page to reinstall the launcher. A list of empty files only needs nothing from the server: the download
// completes on its first tick and the application makes the files.
//
// Beside a running game (the game flow's repair) the download limit follows prepatch_limit_active while
// the game's window is in front and prepatch_limit_run while the game runs behind.
//
// Main thread only.

#include "launcher/download/TorrentBasedDownloadFunctor.h"
#include "launcher/repair/RepairPackage.h"
#include "launcher/repair/RipDownloadView.h"
#include "net/PatchInfo.h"

#include <cstdint>
#include <filesystem>

class AppParams;

namespace RipDownload {

class RipDownloadFunctor final : public TorrentsBased::TorrentBasedDownloadFunctorBase {
public:
  // The download of `files` from the package `info` names into the patch folder of `params`; none when the
  // list is empty, the answer is missing or the session cannot be made.
  static Strong<RipDownloadFunctor> Create(Strong<RipDownloadView> view, const AppParams& params,
                                           std::vector<Game::RipFile> files, Strong<RipPatchInfo> info);

  RipDownloadFunctor(Strong<RipDownloadView> view, Strong<BitTorrent::ITorrentSession> session,
                     std::vector<Game::RipFile> files, Strong<RipPatchInfo> info, std::filesystem::path folder);

  // A download beside the running game (the game flow's repair): the limits then follow the game.
  void SetBesideGame(bool besideGame) { m_besideGame = besideGame; }

  // `full` is not used: a repair wants the damaged files only. True when the download started, or when the
  // launcher's reinstallation was asked instead.
  bool Start(bool full = false) override;
  // A list of empty files only completes on the first tick; otherwise as every download does.
  bool Tick(uint64_t elapsedMs) override;

  // The downloaded package; empty until the download completed.
  const Strong<Repair::RepairPackage>& GetPackage() const { return m_package; }

protected:
  double ChooseDownloadLimitKB(double measuredKB, bool& pauseSession) override;

private:
  static constexpr uint32_t kFirstTickMs = 10;
  static constexpr uint32_t kTickPeriodMs = 2000;

  // Where both torrents go in the folder; false when a server name is refused (absolute, or out of it).
  bool PlaceTorrents();
  // Writes both torrents into the folder; false when either cannot be written.
  bool WriteTorrents();
  // The launcher file among the wanted ones, when the launcher's torrent lists one.
  bool WantsLauncherFile(const std::vector<std::string>& wanted) const;
  // Adds the repair torrent wanting only `wanted` from it; false when it cannot be added.
  bool AddRepairTorrent(const std::vector<std::string>& wanted);
  // The start failed after the torrents were written: "Repair.OnError".
  bool FailStart();
  void OnDownloadComplete() override;

  const std::vector<Game::RipFile> m_files;
  Strong<RipPatchInfo> m_info;
  std::filesystem::path m_ripTorrentPath;
  std::filesystem::path m_launcherTorrentPath;
  bool m_besideGame = false;
  Strong<BitTorrent::ITorrent> m_torrent;
  // Nothing to fetch: the list holds empty files only.
  bool m_nothingToFetch = false;
  Strong<Repair::RepairPackage> m_package;
};

}  // namespace RipDownload
