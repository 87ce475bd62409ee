#pragma once
// The full-client download of the game flow: a progressively distributed game, whose installation holds only
// part of the release (its version file lists that part), becomes the full client while the game may run.
// GameState makes one for 4001 and hands it the codes of the page's steps:
//
//   4001  the repair request for the server's package: "Repair.OnRequest", then "Repair.OnAnswer" or the
//         request's errors ("Repair.OnServerError", "Repair.OnLogicError").
//   600   the page's answer to "Repair.OnAnswer": the server's version file from the answer is loaded (its
//         signature checked), the installation is checked against it (the full check with every file's full
//         checksum, "Downloader.OnChecking"), and every file it lacks or holds damaged is downloaded from the
//         repair torrent as the repair download does, beside the running game (its speed limits follow the
//         game): "Repair.OnDownloadStart", the shared download events, then "Repair.OnDownloadComplete", or
//         "Repair.OnError" / "Repair.OnLauncherRepair" / "Launcher.OnDiskSpaceError". An installation that
//         lacks nothing completes at once. False (nothing raised) until the request has answered.
//   4002  the page's answer to "Repair.OnDownloadComplete": the downloaded files are installed as the repair
//         application does ("Repair.OnApply", "Repair.OnProgress", "Repair.OnSuccess" or "Repair.OnFail",
//         the locked-file question answered by 800 and 8000); each file is checked against the server's
//         signed version file before it replaces anything. On success the server's version file becomes the
//         installed one. Then the end callback: true (GameState raises "Game.ExitGame") or false
//         ("Game.FullInstallationFailed"), also when 4002 comes before a download completed.
//
// A new 4001 starts over. The package lands in the patch folder, like a repair's, and is removed after the
// installation.
//
// Main thread only.

#include "launcher/repair/RepairPackage.h"
#include "launcher/states/SingleState.h"

#include <functional>
#include <string>

class AppParams;
class IMainWindow;
class RipPatchInfo;
namespace Game {
class IGameVersion;
class Rip;
}  // namespace Game

class FullClientDownload final : public SingleState {
public:
  // `onInstalled` is called once per 4002, after its page events, with whether the installation succeeded.
  FullClientDownload(IMainWindow* window, Strong<AppParams> params, std::function<void(bool installed)> onInstalled);
  ~FullClientDownload() override;

  // 4001, 600 and 4002 as above; 800 and 8000 while the installation asks about a locked file. False for
  // every other code, for 4001 when the request could not start (no server named), and for 600 before the
  // request answered or when its download could not start.
  bool OnCommand(int32_t code, const std::string& param) override;

private:
  bool StartRequest();
  bool StartDownload();
  bool Install();
  void OnCheckEnd(const Strong<Game::Rip>& missing);
  void OnInstallEnd(bool success);
  // The download could not go on: the page learns it as a repair download error.
  void FailDownload();

  IMainWindow* m_window;
  Strong<AppParams> m_params;
  std::function<void(bool installed)> m_onInstalled;
  Strong<RipPatchInfo> m_info;
  Strong<Game::IGameVersion> m_serverVersion;
  // Set when the check found nothing to fetch: the installation then only takes the server's version file.
  Strong<Repair::RepairPackage> m_emptyPackage;
};
