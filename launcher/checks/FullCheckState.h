#pragma once
// The full check (commands 50, 501, 502 through VersionRepairState): every file of the game version checked
// with its full hash on all cores (Game::FullCheck) on a worker, progress shown to the page, the damaged
// files listed for the repair. It also decides whether the installation counts as a confirmed full version
// (full_version_confirmed).
//
// Main thread only; the worker runs FullCheckThread (FullCheckJob.h).

#include "gamebase/GameVersion.h"
#include "gamebase/Rip.h"
#include "launcher/checks/FullCheckJob.h"
#include "launcher/states/IState.h"
#include "launcher/states/IView.h"
#include "launcher/states/StateIds.h"

#include <string>
#include <vector>

class AppParams;

// The page's arguments for a list of files: path, size ("%u"), code ("%d") and index from 0 ("%d") per file.
std::vector<std::string> RipFileArguments(const std::vector<Game::RipFile>& files);

class FullCheckView : public IView {
public:
  using IView::IView;
  Strong<Timer> CreateTimer() override;

  void OnStart();                          // "FullCheck.OnStart"
  void OnProgress(uint32_t percent);       // "FullCheck.OnProgress"
  void OnSuccess();                        // "FullCheck.OnSuccess"
  void OnComplete(const Game::Rip& rip);   // "FullCheck.OnComplete": path, size, code, index per file
  void OnSystemCrash(const Game::Rip& rip);  // "FullCheck.OnSystemCrash": as OnComplete
  void OnFailGameVersion();                // "FullCheck.OnFailGameVersion"
};

class FullCheckFunctor final : public FullCheckJobFunctor {
public:
  // Null, after "FullCheck.OnFailGameVersion", when the game version cannot be loaded.
  static Strong<FullCheckFunctor> Create(Strong<FullCheckView> view, Strong<AppParams> params);

  // Raises "FullCheck.OnStart" and starts the worker; false when a check is already under way or the worker or
  // timer could not be started.
  bool Start() override;

  // The damaged files of a failed check; empty when the check has not failed or the damage hit the
  // launcher's own modules (the installation must then be reinstalled, not repaired).
  Strong<Game::Rip> GetRip() const;

private:
  FullCheckFunctor(Strong<FullCheckView> view, Strong<AppParams> params, Strong<Game::IGameVersion> version);

  void OnReport(CheckMailbox::Report& report) override;

  Strong<FullCheckView> m_view;
  Strong<Game::Rip> m_rip;
};

// VersionRepairState's child during the full check (id 345). On the exit command it sets the full check's
// stop flag and releases the check, and lets the command go on.
class FullCheckState final : public IState {
public:
  explicit FullCheckState(Strong<FullCheckFunctor> functor) : m_functor(std::move(functor)) {}

  bool OnCommand(int32_t code, const std::string& param) override;
  int32_t GetId() const override { return StateId::FullCheck; }

  // Empty after the exit command released the check.
  const Strong<FullCheckFunctor>& GetFunctor() const { return m_functor; }

private:
  Strong<FullCheckFunctor> m_functor;
};
