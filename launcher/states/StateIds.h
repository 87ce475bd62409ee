#pragma once
// Fixed identifiers of the leaf states (IState::GetId); states not listed answer None.

#include <cstdint>

namespace StateId {
enum : int32_t {
  None = -1,
  PatchesRequest = 123,
  PatchesDownload = 234,
  FullCheck = 345,
  CheckFullVersion = 355,
  RipRequest = 456,
  RipDownload = 567,
  InitialCheck = 789,
  LauncherDownloadTorrent = 40123,
  LauncherDownloadFiles = 40234,
  SysPDDownload = 41234,
};
}  // namespace StateId
