#pragma once
// The repair request (commands 60 and 6): asks the patch server for the repair package (the repair torrent,
// the launcher's torrent and the server's game version file), paced by the view's timer every 10 ms. The
// server's ending event ends the request: the timer and the server are released and the page is told.
//
// With the version-file restore (command 6) the server's version file replaces the installed one, and the
// page starts a new full check; otherwise the answer is kept for the download (600). A version file from the
// server that does not load as a signed version file is a document error (-3) and replaces nothing.
//
// Main thread only (timer ticks).

#include "basic/EventList.h"
#include "launcher/repair/RipRequestView.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "net/PatchInfo.h"
#include "net/RipServer.h"

#include <cstdint>

class AppParams;

class RipRequestFunctor final : public AbstractFunctor::IAbstractFunctor {
public:
  static constexpr uint32_t kTickPeriodMs = 10;

  // `view`, `server` and `params` are required.
  RipRequestFunctor(Strong<RipRequestView> view, Strong<IRipServer> server, Strong<AppParams> params,
                    bool restoreVersionFile);
  ~RipRequestFunctor() override;

  using IAbstractFunctor::Start;
  // Starts the server's chain and the timer, then "Repair.OnRequest"; false when the request already ran or
  // runs, or the chain or the timer cannot start.
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;

  // The server's answer; empty until it came.
  const Strong<RipPatchInfo>& GetRipInfo() const { return m_info; }
  // Raised once when the request ended, after its page event: true when the answer came (and, with the
  // restore, the version file was replaced).
  EventList<void(bool answered)>& EndEvent() { return m_end; }

private:
  void OnRipInfo(const Strong<RipPatchInfo>& info);
  void OnError(int code);
  void OnHttpError(int code);
  // Releases the timer and the server.
  void Stop();

  Strong<RipRequestView> m_view;
  Strong<IRipServer> m_server;
  Strong<AppParams> m_params;
  const bool m_restoreVersionFile;
  Strong<Timer> m_timer;
  Strong<RipPatchInfo> m_info;
  EventList<void(bool answered)> m_end;
};
