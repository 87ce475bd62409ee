#pragma once
// The flow of a repair in MainState's slot 3 (made for commands 50, 501 and 502): it owns the commands of a
// repair and runs one at a time as its child, replacing the child on each (the old one released first).
//   50, 501, 502  the full check (FullCheckState); 501 clears the minimum-check flag first, 502 sets it
//   60            the repair request (RipRequestState); the full check's list of damaged files is kept
//   6             the repair request that restores the version file from the server's copy
//   600           the repair download (RipDownloadState) of the kept list, from the request's package
//   6000          the repair application (Repair::RepairState) of the downloaded package
// The child handles 800 and 8000 while the application asks about a locked file.
//
// Main thread only.

#include "gamebase/Rip.h"
#include "launcher/states/SingleState.h"

class AppParams;
class IMainWindow;

class VersionRepairState final : public SingleState {
public:
  VersionRepairState(IMainWindow* window, Strong<AppParams> params);

  // Offers the code to the child first, then handles its own codes.
  bool OnCommand(int32_t code, const std::string& param) override;

  // The damaged files taken from the last full check by a repair request; empty before one.
  const Strong<Game::Rip>& GetRip() const { return m_rip; }

private:
  bool StartFullCheck();
  bool StartRipRequest(bool restoreVersionFile);
  bool StartRipDownload();
  bool StartRepair();

  IMainWindow* m_window;
  Strong<AppParams> m_params;
  Strong<Game::Rip> m_rip;
};
