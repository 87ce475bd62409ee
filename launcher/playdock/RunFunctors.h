#pragma once
// Running PlayDock and its installer, paced by the view's timer. The state code tells the page how it
// went: 1 started, 0 program created, 2 not installed or installer missing, 3 timed out, 4 could not be
// created, 5 still waiting, 6 installed.
//
// Run: starts the registered PlayDock on this game's page; ready once PlayDock runs and 1000 ms have
// passed (so that its window is up); a time-out after 20 s. Then `use_playdock_start` is set and saved, so
// that later starts of the launcher start PlayDock instead.
// Install: runs the downloaded installer silently ("-skipinstalldialogs"); installed once the installer has
// ended and PlayDock is registered; a time-out after 45 s in all.
//
// The ticks' elapsed milliseconds are the only clock, so tests tick them directly.
//
// Main thread only.

#include "launcher/playdock/PlayDockInstall.h"
#include "launcher/playdock/SysPDViews.h"
#include "launcher/states/IAbstractFunctor.h"

#include <cstdint>
#include <memory>
#include <string>

class AppParams;

namespace Running {

class RunFunctorBase : public AbstractFunctor::IAbstractFunctor {
public:
  enum StateCode : int32_t {
    Created = 0,
    Started = 1,
    NotInstalled = 2,
    TimedOut = 3,
    CannotCreate = 4,
    Waiting = 5,
    Installed = 6,
  };

  RunFunctorBase(Strong<IRunView> view, Strong<AppParams> params);
  ~RunFunctorBase() override;

  using IAbstractFunctor::Start;
  // Stops the timer and lets it go.
  void Stop();
  int32_t GetState() const { return m_state; }

protected:
  // Takes the view's timer, subscribes and starts it with `periodMs`, then tells the page; false when the
  // timer cannot start.
  bool StartTimer(uint32_t periodMs);
  // Starts `program`; state 0, or 4 when it cannot be created.
  bool CreateProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);
  // Marks PlayDock as the way to start from now on, and tells the page it is ready.
  void ReportReady();
  void ReportError(int32_t code);

  Strong<IRunView> m_view;
  Strong<AppParams> m_params;
  Strong<Timer> m_timer;
  int32_t m_state = Started;
  std::shared_ptr<Platform::SpawnedProcess> m_process;
};

}  // namespace Running

namespace SysPDRun {

class SysPDRunFunctor final : public Running::RunFunctorBase {
public:
  static constexpr uint32_t kTickPeriodMs = 100;
  // PlayDock is ready once it runs and this much has passed.
  static constexpr uint64_t kReadyAfterMs = 1000;
  // Without a running PlayDock the run fails after this much.
  static constexpr uint64_t kTimeoutMs = 19999;

  using RunFunctorBase::RunFunctorBase;

  using RunFunctorBase::Start;
  // Starts PlayDock and the timer; true.
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;
  // The start-up's start: starts PlayDock and waits up to 2 s (ten tests 200 ms apart) until it runs.
  bool StartAndWait();

private:
  // Builds the command and starts PlayDock; false when it is not installed or cannot be started.
  bool Launch();
  bool IsPlayDockRunning();

  bool m_launched = false;
  uint64_t m_elapsedMs = 0;
  SysPD::InstanceNames m_names;
};

// The start-up step: when PlayDock starts, the launcher is not needed. False when it did not start.
bool StartPlayDockInstead(Strong<AppParams> params);

}  // namespace SysPDRun

namespace SysPDInstall {

class SysPDInstallFunctor final : public Running::RunFunctorBase {
public:
  static constexpr uint32_t kTickPeriodMs = 200;
  // The installer is left alone this long before it is looked at.
  static constexpr uint64_t kFirstLookMs = 1000;
  static constexpr uint64_t kTimeoutMs = 45000;

  SysPDInstallFunctor(Strong<Running::IRunView> view, Strong<AppParams> params, std::string installerPath);

  using RunFunctorBase::Start;
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;

private:
  const std::string m_installerPath;
  bool m_launched = false;
  uint64_t m_elapsedMs = 0;
};

}  // namespace SysPDInstall
