#pragma once
// The full-version check (command 500): before a download, tells the page whether the installation is
// complete. An installation already confirmed as the full version ("full_version_confirmed") passes without
// reading a file, about a second later; otherwise the full check runs on a worker (FullCheckThread), which
// also settles "full_version_confirmed".
//
// Main thread only; the worker runs FullCheckThread.

#include "gamebase/GameVersion.h"
#include "launcher/checks/FullCheckJob.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/IView.h"
#include "launcher/states/StateIds.h"

class AppParams;
class IMainWindow;

class CheckFullVersionView : public IView {
public:
  using IView::IView;
  // Key TimerKey::CheckFullVersion.
  Strong<Timer> CreateTimer() override;

  void OnStart();     // "CheckFullVersion.OnStart"
  void OnSuccess();   // "CheckFullVersion.OnSuccess": the download may start at once
  void OnComplete();  // "CheckFullVersion.OnComplete": the installation is not complete; the page asks first
};

class CheckFullVersionFunctor final : public FullCheckJobFunctor {
public:
  // The period of the ticks while the worker checks, and after a confirmed installation passed.
  static constexpr uint32_t kCheckPollMs = 500;
  static constexpr uint32_t kConfirmedPollMs = 1000;

  CheckFullVersionFunctor(Strong<CheckFullVersionView> view, Strong<AppParams> params,
                          Strong<Game::IGameVersion> version);

  // Raises "CheckFullVersion.OnStart", then starts the check; false when one is under way or the worker or
  // timer could not be started.
  bool Start() override;

private:
  void OnReport(CheckMailbox::Report& report) override;

  Strong<CheckFullVersionView> m_view;
};

// VersionUpdateState's child during the full-version check (id 355).
class CheckFullVersionState final : public LeafState<CheckFullVersionFunctor> {
public:
  explicit CheckFullVersionState(Strong<CheckFullVersionFunctor> functor)
      : LeafState(std::move(functor), StateId::CheckFullVersion)
  {
  }

  // The check of `params`' installation with its view on `window`; none when the installed game version
  // cannot be loaded.
  static Strong<CheckFullVersionState> Create(IMainWindow* window, Strong<AppParams> params);

  bool Start() { return GetFunctor()->Start(); }
};
