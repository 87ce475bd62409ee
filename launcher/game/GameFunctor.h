#pragma once
// The game flow's work: starting the game and watching its start, the ePay updater, and the PlayDock
// watch of a progressively distributed game.
//
// Starting: "KRgame.exe" in the launcher's folder, with the arguments and environment of GameCommand.h.
// In wait mode (string 136 is "false", as shipped) the start is watched every 500 ms: while the game runs,
// its status object is read (see GameCommand.h); the first status, or the game's end, ends the watch with
// "Game.OnRun" (status 0) or "Game.OnStartError". A started game is published for the download rules.
//
// PlayDock watch (command 77): connects to PlayDock (launcher/playdock) and, every 100 ms, handles up to 51
// of its messages, asks for pack lists and tells the page the download progress (PackWatch.h), until
// everything is complete. At the functor's end PlayDock is asked to end when the page asked for it (2700) or
// when a progressive installation was fully checked.
//
// Main thread only (commands and timer ticks).

#include "basic/RefCounter.h"
#include "launcher/game/GameView.h"
#include "launcher/game/PackWatch.h"
#include "launcher/playdock/InterCom.h"
#include "platform/SpawnedProcess.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class AppParams;

namespace Game {

class IGameFunctor : public RefCounter {
public:
  // Runs the ePay updater, then tells the page the game is ready; true.
  virtual bool StartEpayUpdate() = 0;
  // Connects to PlayDock and watches the packs it still downloads; true.
  virtual bool StartPlayDockWatch(bool forcePlay) = 0;
  // PlayDock is asked to end with the functor; false (the code stays unhandled).
  virtual bool SetTerminatePlayDock() = 0;
  // The flow's start: asks the page for the ePay check; true.
  virtual bool Start() = 0;
  // Starts the game; true when it was started or an error was reported, false while a started game is
  // still watched.
  virtual bool Run(const std::string& login, const std::string& password, const std::string& authKey) = 0;
};

class GameFunctor final : public IGameFunctor {
public:
  // The period of the start watch, milliseconds.
  static constexpr uint32_t kStartWatchPeriodMs = 500;

  static Strong<GameFunctor> Create(Strong<GameView> view, Strong<AppParams> params);
  ~GameFunctor() override;

  bool StartEpayUpdate() override;
  bool StartPlayDockWatch(bool forcePlay) override;
  bool SetTerminatePlayDock() override;
  bool Start() override;
  bool Run(const std::string& login, const std::string& password, const std::string& authKey) override;

  // One tick of the start watch (the game-start timer's subscriber; tests call it directly).
  bool OnGameStartTick(uint64_t elapsedMs);
  // A started game is being watched.
  bool IsWatchingStart() const { return m_gameStartTimer != nullptr; }
  // One tick of the PlayDock watch (the PlayDock timer's subscriber; tests call it directly).
  bool OnPlayDockTick(uint64_t elapsedMs);
  // The PlayDock watch's pack knowledge; empty before command 77.
  const PackWatch* GetPackWatch() const { return m_packWatch.get(); }

private:
  GameFunctor(Strong<GameView> view, Strong<AppParams> params);

  // Starts the game; 0 when it started, -2 when it could not.
  int32_t Launch(bool waitMode, const std::string& login, const std::string& password, const std::string& authKey);
  std::optional<char> PlayDockDigit() const;
  bool IsPlayDockConnected() const;
  void EndStartWatch(int32_t code);
  PDInterCom::Callbacks MakePlayDockCallbacks();
  void StopPlayDockTimer();
  // Asks PlayDock to end (when wanted) and closes the connection.
  void EndPlayDock();

  Strong<GameView> m_view;
  Strong<AppParams> m_params;
  // The installed version; PlayDock's messages about this game carry the same text.
  std::string m_versionText;
  // The installed version's records marked as the minimum set (flag kMarked).
  int32_t m_localItemCount = 0;
  bool m_terminatePlayDock = false;
  Strong<Timer> m_gameStartTimer;
  std::shared_ptr<Platform::SpawnedProcess> m_game;
  std::string m_statusObject;
  Strong<Timer> m_playDockTimer;
  std::unique_ptr<PackWatch> m_packWatch;
  std::unique_ptr<PDInterCom::CInterCom> m_playDock;
};

}  // namespace Game
