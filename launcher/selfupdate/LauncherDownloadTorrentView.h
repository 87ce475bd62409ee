#pragma once
// The page events of command 2700 (the fetch of "Launcher.torrent") and its polling timer.
//
// Main thread only.

#include "launcher/states/IView.h"

namespace LauncherDownloadTorrent {

class LauncherDownloadTorrentView final : public IView {
public:
  using IView::IView;

  // Key TimerKey::LauncherDownloadTorrent.
  Strong<Timer> CreateTimer() override;

  // "LauncherDownload.OnStartTorrentDownload".
  void OnStart();
  // "LauncherDownload.OnFinishTorrentDownload": stored; the page answers with command 2701.
  void OnFinish();
  // "LauncherDownload.OnServerError" with a transport code.
  void OnServerError(int code);
  // "LauncherDownload.OnLogicError" with an HTTP or document code.
  void OnLogicError(int code);
  // "Launcher.OnAccessRightsError": the torrent file could not be stored.
  void OnAccessRightsError();
};

}  // namespace LauncherDownloadTorrent
