#pragma once
// The game page's events (the "Game" group) and the game flow's two timers.
//
// Main thread only.

#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"  // IView returns Strong<Timer> by value

#include <cstdint>
#include <string>

namespace Game {

class GameView : public IView {
public:
  using IView::IView;

  // The timer that watches a started game (key TimerKey::Game).
  Strong<Timer> CreateTimer() override;
  // The timer that watches PlayDock (key TimerKey::GamePlayDockWatch).
  Strong<Timer> CreatePlayDockTimer();

  // "Game.OnReady" / "Game.OnEpayCheck" with the authorisation key's length; the page reads non-zero as a
  // given key.
  void OnReady(size_t keyLength);
  void OnEpayCheck(size_t keyLength);
  // "Game.OnPdConnectFail": no connection object could be made.
  void OnPdConnectFail();
  // "Game.OnPdConnectionLost": PlayDock is not connected on a watch tick.
  void OnPdConnectionLost();
  // "Game.OnDownloading" with the progress in percent ("%.3f") and the base packs' state (-1 unknown,
  // 0 missing, 1 ready).
  void OnDownloading(float progress, int32_t basePacksReady);
  void OnDownloadingFinished();
  void OnPreRun();
  void OnRun();
  // "Game.OnStartError" with the code (-2 not started or not readable, -1 crashed while starting, otherwise
  // the game's exit code or its status).
  void OnStartError(int32_t code);
  // "Global.OnFutureUpdateState": the future-patch request starts.
  void OnFutureUpdateState();
  // "Game.ExitGame" / "Game.FullInstallationFailed": the end of a full-client installation.
  void OnExitGame();
  void OnFullInstallationFailed();
};

}  // namespace Game
