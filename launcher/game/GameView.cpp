#include "launcher/game/GameView.h"

#include "launcher/states/TimerKeys.h"
#include "nstl/StrProc.h"

#include <string>

namespace Game {

Strong<Timer> GameView::CreateTimer()
{
  return MakeTimer(TimerKey::Game);
}

Strong<Timer> GameView::CreatePlayDockTimer()
{
  return MakeTimer(TimerKey::GamePlayDockWatch);
}

void GameView::OnReady(size_t keyLength)
{
  PostEvent("Game.OnReady", {std::to_string(keyLength)});
}

void GameView::OnEpayCheck(size_t keyLength)
{
  PostEvent("Game.OnEpayCheck", {std::to_string(keyLength)});
}

void GameView::OnPdConnectFail()
{
  PostEvent("Game.OnPdConnectFail");
}

void GameView::OnPdConnectionLost()
{
  PostEvent("Game.OnPdConnectionLost");
}

void GameView::OnDownloading(float progress, int32_t basePacksReady)
{
  PostEvent("Game.OnDownloading", {StrProc::Format("%.3f", double(progress)), std::to_string(basePacksReady)});
}

void GameView::OnDownloadingFinished()
{
  PostEvent("Game.OnDownloadingFinished");
}

void GameView::OnPreRun()
{
  PostEvent("Game.OnPreRun");
}

void GameView::OnRun()
{
  PostEvent("Game.OnRun");
}

void GameView::OnStartError(int32_t code)
{
  PostEvent("Game.OnStartError", {std::to_string(code)});
}

void GameView::OnFutureUpdateState()
{
  PostEvent("Global.OnFutureUpdateState");
}

void GameView::OnExitGame()
{
  PostEvent("Game.ExitGame");
}

void GameView::OnFullInstallationFailed()
{
  PostEvent("Game.FullInstallationFailed");
}

}  // namespace Game
