#pragma once
// The launcher download in MainState's flow slot (made for command 2700): it owns the commands of the
// first self-update hop and runs one of them at a time as its child; each command replaces the child.
//   2700  fetch "Launcher.torrent" into a new temporary folder (LauncherDownloadTorrentState)
//   2701  download the launcher's files of that torrent (LauncherDownloadFilesState)
//   2702  with the page's action code (1 update, 2 reinstall): check and start the downloaded copy, then close
//         the window; a refused copy is reported ("LauncherDownload.OnTorrentError") and the window stays
//
// Main thread only.

#include "launcher/states/SingleState.h"

#include <string>

class AppParams;
class IMainWindow;

class LauncherDownloadState final : public SingleState {
public:
  LauncherDownloadState(IMainWindow* window, Strong<AppParams> params);

  // Offers the code to the child first, then handles its own codes.
  bool OnCommand(int32_t code, const std::string& param) override;

private:
  bool StartTorrentDownload();
  bool StartFilesDownload();
  bool RunDownloadedLauncher(const std::string& param);

  IMainWindow* m_window;
  Strong<AppParams> m_params;
};
