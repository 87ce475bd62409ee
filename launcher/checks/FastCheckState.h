#pragma once
// The fast check (command 40): every file of the game version compared with the disk by size and quick hash
// (and full hash where a record asks for it) on a worker, the page told whether the installation is intact.
// With progressive download only the marked files are checked.
//
// Main thread only; the worker runs FastCheckThread.

#include "gamebase/GameVersion.h"
#include "launcher/checks/ThreadedCheckFunctor.h"
#include "launcher/states/IState.h"
#include "launcher/states/IView.h"

class AppParams;

class FastCheckView : public IView {
public:
  using IView::IView;
  Strong<Timer> CreateTimer() override;

  void Run();        // "FastCheck.Run"
  void OnSuccess();  // "FastCheck.OnSuccess"
  void OnFail();     // "FastCheck.OnFail"
};

// The worker's job: Check of the game version, success when it finds nothing.
class FastCheckThread final : public CheckThread::Job {
public:
  FastCheckThread(Strong<Game::IGameVersion> version, bool markedOnly, std::shared_ptr<IChecker> checker);
  void Run() override;

private:
  Strong<Game::IGameVersion> m_version;
  bool m_markedOnly;
  std::shared_ptr<IChecker> m_checker;
};

class FastCheckFunctor final : public ThreadedCheckFunctor {
public:
  FastCheckFunctor(Strong<FastCheckView> view, Strong<Game::IGameVersion> version);

  // Raises "FastCheck.Run" and starts the worker; false when a check is already under way or the worker or
  // timer could not be started.
  bool Start() override;

private:
  void OnReport(CheckMailbox::Report& report) override;

  Strong<FastCheckView> m_view;
  Strong<Game::IGameVersion> m_version;
};

// Slot 3 of MainState while the fast check runs. It has no identifier of its own and handles no codes.
class FastCheckState final : public IState {
public:
  // A fast check of `params`' installation; null (no event) when its version file cannot be loaded.
  static Strong<FastCheckState> Create(IMainWindow* window, AppParams& params);

  bool OnCommand(int32_t code, const std::string& param) override { return false; }
  bool Start() { return m_functor->Start(); }

private:
  explicit FastCheckState(Strong<FastCheckFunctor> functor) : m_functor(std::move(functor)) {}

  Strong<FastCheckFunctor> m_functor;
};
