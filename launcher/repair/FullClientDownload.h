#pragma once
// The full-client download of the game flow (commands 4001 and 4002): a progressively distributed game
// becomes the full client. GameState owns one FullClientDownload and hands it these codes:
//
//   4001  the repair request for the server's package (page events "Repair.OnRequest", "Repair.OnAnswer", or
//         the request's errors), then a full check of the installation against the server's version file
//         ("Downloader.OnChecking"), then the download of every file the installation lacks or holds damaged
//         from the repair torrent, as the repair download does ("Repair.OnDownloadStart", the shared download
//         events, "Repair.OnDownloadComplete", or "Repair.OnError" / "Repair.OnLauncherRepair" /
//         "Launcher.OnDiskSpaceError"). An installation that lacks nothing completes at once.
//   4002  the installation of the downloaded files, as the repair application does ("Repair.OnApply",
//         "Repair.OnProgress", "Repair.OnSuccess" or "Repair.OnFail", and the locked-file question answered by
//         800 and 8000, which GameState hands on too); each file is checked against the server's signed
//         version file before it replaces anything. On success the server's version file becomes the
//         installed one. Then the end callback: true (GameState calls "Game.ExitGame") or false
//         ("Game.FullInstallationFailed"), also when 4002 comes before a download completed.
//
// A new 4001 starts over. The package lands in the patch folder, like a repair's, and is removed after the
// installation.
//
// Main thread only.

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

  // 4001 and 4002 as above; 800 and 8000 while the installation asks about a locked file. False for every
  // other code, and for 4001 when the request could not start (no server named).
  bool OnCommand(int32_t code, const std::string& param) override;

private:
  bool StartDownload();
  bool Install();
  void OnRequestEnd(bool answered);
  void OnCheckEnd(const Strong<Game::Rip>& missing);
  void OnInstallEnd(bool success);
  // The download could not go on: the page learns it as a repair download error.
  void FailDownload();

  IMainWindow* m_window;
  Strong<AppParams> m_params;
  std::function<void(bool installed)> m_onInstalled;
  Strong<RipPatchInfo> m_info;
  Strong<Game::IGameVersion> m_serverVersion;
};
