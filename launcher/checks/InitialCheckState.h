#pragma once
// The initial check (command 80): looks for an interrupted update (a leftover "patching.cmd" in the patch
// folder) and, when there is one, asks the patch server whether its chain of patches is still valid. A valid
// chain is resumed: the window closes and hands the command file to the patch tool. Otherwise the page may
// go on with the update.
//
// Main thread only.

#include "gamebase/GameVersion.h"
#include "launcher/checks/CheckingServer.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/IState.h"
#include "launcher/states/IView.h"
#include "launcher/states/StateIds.h"

#include <string>
#include <vector>

class AppParams;

class InitialCheckView : public IView {
public:
  using IView::IView;
  Strong<Timer> CreateTimer() override;

  void OnCheckRequest();  // "InitialCheck.OnCheckRequest"
  void OnReadyToUpdate(); // "InitialCheck.OnReadyToUpdate"
  void OnNeedRepair();    // "InitialCheck.OnNeedRepair"
  // Closes the window and hands `arguments` to the patch tool.
  void EndWithHandoff(std::vector<std::string> arguments);
};

class InitialCheckFunctor final : public AbstractFunctor::IAbstractFunctor {
public:
  // Null when the launch parameters name no launcher settings file.
  static Strong<InitialCheckFunctor> Create(Strong<InitialCheckView> view, Strong<AppParams> params);
  ~InitialCheckFunctor() override;

  // Raises "InitialCheck.OnNeedRepair" when the game version cannot be loaded, "InitialCheck.OnReadyToUpdate"
  // when there is nothing to ask the server, else starts the question ("InitialCheck.OnCheckRequest").
  bool Start() override;
  // Lets the server client work.
  bool Tick(uint64_t elapsedMs) override;

private:
  InitialCheckFunctor(Strong<InitialCheckView> view, Strong<AppParams> params);

  void OnConsistent();
  void OnInconsistent();
  void OnError(int code);
  void ReleaseTimer();
  // Releases the timer and the client.
  void Release();
  // Releases the client and the timer, then tells the page to go on.
  void GoOn();

  Strong<InitialCheckView> m_view;
  Strong<AppParams> m_params;
  // The command file of the interrupted update: handed to the patch tool when the server confirms the chain.
  std::string m_followUpPath;
  Strong<ICheckingServer> m_server;
  Strong<Game::IGameVersion> m_version;
  Strong<Timer> m_timer;
};

// VersionUpdateState's child during the initial check.
class InitialCheckState final : public IState {
public:
  explicit InitialCheckState(Strong<InitialCheckFunctor> functor) : m_functor(std::move(functor)) {}

  bool OnCommand(int32_t code, const std::string& param) override { return false; }
  int32_t GetId() const override { return StateId::InitialCheck; }

private:
  Strong<InitialCheckFunctor> m_functor;
};
