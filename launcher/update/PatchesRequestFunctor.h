#pragma once
// The patch request (command 30): runs the patch server's chain for the installed version and tells the page
// its outcome, paced by the view's timer.
//
// The outcomes are queued as the server reports them and delivered one per tick, never sooner than 1500 ms
// after the previous delivery (or the start): the page shows its "asking the server" screen for at least that
// long, however fast the server answers. The first delivery of an outcome ends the request: the timer and the
// server are released; the patch list stays for the download.
//
// Main thread only (timer ticks).

#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "launcher/update/PatchesRequestView.h"
#include "net/PatchInfo.h"
#include "net/PatchServer.h"

#include <cstdint>
#include <deque>
#include <string>

class PatchesRequestFunctor final : public AbstractFunctor::IAbstractFunctor {
public:
  // The shortest time between two deliveries, in milliseconds.
  static constexpr uint64_t kDeliveryIntervalMs = 1500;
  // The period of the ticks, in milliseconds.
  static constexpr uint32_t kTickPeriodMs = 10;

  // `view` and `server` are required.
  PatchesRequestFunctor(Strong<PatchesRequestView> view, Strong<IPatchServer> server, std::string installedVersion);
  ~PatchesRequestFunctor() override;

  using IAbstractFunctor::Start;
  // Starts the server's chain and the timer, then tells the page ("Patching.OnRequest"); false when the
  // request already ran or is running, or the chain or timer cannot start.
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;

  // The patches of the answer; empty until one was received.
  const Strong<PatchInfos>& GetPatches() const { return m_patches; }

private:
  enum class Outcome { Patches, Finished, LauncherUpdate, ServerError, LogicError };
  struct Pending {
    Outcome m_outcome;
    int32_t m_code = 0;  // ServerError, LogicError
    bool m_isOld = false;  // Patches
  };

  void OnPatches(const Strong<PatchInfos>& patches, bool isOld);
  void OnFinished();
  void OnLauncherUpdate();
  void OnError(int code);
  void OnHttpError(int code);

  void Deliver(const Pending& pending);
  // Releases the timer and the server.
  void Stop();

  Strong<PatchesRequestView> m_view;
  Strong<IPatchServer> m_server;
  const std::string m_installedVersion;
  Strong<Timer> m_timer;
  // The server's current request failed: it has nothing more to do (its failure is queued).
  bool m_serverFailed = false;
  Strong<PatchInfos> m_patches;
  std::deque<Pending> m_pending;
  uint64_t m_sinceLastDelivery = 0;
};
