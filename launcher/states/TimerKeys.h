#pragma once
// Keys of the views' timers. All views of one window share the window, so the key identifies the timer.

#include <cstdint>

namespace TimerKey {
enum : int32_t {
  FullCheck = 1,
  PatchesDownload = 2,
  InitialCheck = 3,
  PatchesRequest = 3,
  Repair = 4,
  RipDownload = 5,
  RipRequest = 6,
  GlobalOverride = 7,
  Game = 7,
  CheckFullVersion = 10,
  FastCheck = 20,
  CheckAttributes = 200,
  SysPDRun = 708,
  SysPDInstall = 709,
  LauncherDownloadTorrent = 718,
  SysPDDownload = 728,
  GamePlayDockWatch = 771,
  LauncherDownloadFiles = 1718,
};
}  // namespace TimerKey
