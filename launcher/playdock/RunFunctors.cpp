/*
 * Drives the start of PlayDock and of its installer, and reports one outcome to the view. Start
 * subscribes Tick to the view's timer and launches the program; ticks then add up elapsed time,
 * check the process and end in ReportReady or ReportError, both of which stop the timer first. The
 * shared m_state carries a launch failure from Start to a later tick. StartAndWait is the
 * exception: it uses no timer and blocks its caller.
 */
#include "launcher/playdock/RunFunctors.h"

#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace Running {

RunFunctorBase::RunFunctorBase(Strong<IRunView> view, Strong<AppParams> params)
    : m_view(std::move(view)), m_params(std::move(params))
{
}

RunFunctorBase::~RunFunctorBase()
{
  Stop();
}

void RunFunctorBase::Stop()
{
  // Moving the timer out first makes a repeated call do nothing, which matters because the reports
  // stop it and the destructor stops it again. The local reference keeps the timer alive until
  // this functor is unsubscribed.
  Strong<Timer> timer = std::move(m_timer);
  if (!timer)
    return;
  timer->Stop();
  timer->TickEvent().Unsubscribe(this);
}

// Must run before CreateProgram: it sets m_state to Started and would otherwise overwrite the
// launch result. The page hears OnStart before the timer runs, so no tick can report an outcome
// ahead of it.
bool RunFunctorBase::StartTimer(uint32_t periodMs)
{
  Strong<Timer> timer = m_view->CreateTimer();
  timer->TickEvent().Subscribe(this, &RunFunctorBase::Tick);
  m_timer = timer;
  m_view->OnStart();
  m_state = Started;
  return timer->Start(periodMs);
}

bool RunFunctorBase::CreateProgram(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& folder)
{
  m_process = SysPD::StartProgram(program, args, folder);
  m_state = m_process ? Created : CannotCreate;
  return bool(m_process);
}

void RunFunctorBase::ReportReady()
{
  Stop();
  // The setting is changed before the save so that the saved settings can include it.
  GlobalVar("use_playdock_start").Set(true);
  if (m_params)
    m_params->SaveUserSettings();
  m_view->OnReady();
}

void RunFunctorBase::ReportError(int32_t code)
{
  Stop();
  m_view->OnStartStateError(uint32_t(code));
}

}  // namespace Running

namespace SysPDRun {

bool SysPDRunFunctor::Start()
{
  if (m_launched)
    return true;
  m_launched = true;
  StartTimer(kTickPeriodMs);
  // Launch returns false for two causes. CreateProgram has already set CannotCreate for one; the
  // other, no registered PlayDock, is recorded here. Start still returns true, and the first tick
  // reports the failure.
  if (!Launch() && m_state != CannotCreate)
    m_state = NotInstalled;
  return true;
}

bool SysPDRunFunctor::Launch()
{
  std::optional<std::string> executable = SysPD::FindPlayDock();
  if (!executable)
    return false;
  m_names = SysPD::ReadInstanceNames(*executable);
  const std::string folder = std::filesystem::path(*executable).parent_path().string();
  return CreateProgram(*executable, {SysPD::ShowGameArgument(m_params->m_gameRoot)}, folder);
}

// Either sign is enough: a held instance lock counts even after the process started here has
// exited, and that process counts before any lock is held.
bool SysPDRunFunctor::IsPlayDockRunning()
{
  if (SysPD::IsInstanceRunning(m_names))
    return true;
  return m_process && m_process->Poll().m_kind == Platform::ProcessExit::Kind::Running;
}

bool SysPDRunFunctor::Tick(uint64_t elapsedMs)
{
  // Holds a reference until the tick returns, in case a view callback releases the last other one.
  Strong<SysPDRunFunctor> keepAlive(this);
  m_elapsedMs += elapsedMs;
  if (m_state == NotInstalled || m_state == CannotCreate) {
    ReportError(m_state);
    return true;
  }
  if (!IsPlayDockRunning()) {
    // The comparison is strict against 19999, so with 100 ms ticks the run goes on at 19900 and
    // fails at 20000.
    if (m_elapsedMs > kTimeoutMs)
      ReportError(TimedOut);
    return true;
  }
  if (m_elapsedMs >= kReadyAfterMs)
    ReportReady();
  return true;
}

bool SysPDRunFunctor::StartAndWait()
{
  if (!Launch())
    return false;
  for (int test = 0; test < 10; ++test) {
    // The first test is immediate, so ten tests sleep nine times, 1800 ms in all.
    if (test > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (IsPlayDockRunning())
      return true;
  }
  return false;
}

bool StartPlayDockInstead(Strong<AppParams> params)
{
  // The start-up runs before any window: the view only gives the functor its timer key.
  Strong<SysPDRunFunctor> functor = MakeStrong<SysPDRunFunctor>(MakeRunView(nullptr), std::move(params));
  return functor->StartAndWait();
}

}  // namespace SysPDRun

namespace SysPDInstall {

SysPDInstallFunctor::SysPDInstallFunctor(Strong<Running::IRunView> view, Strong<AppParams> params,
                                         std::string installerPath)
    : RunFunctorBase(std::move(view), std::move(params)), m_installerPath(std::move(installerPath))
{
}

bool SysPDInstallFunctor::Start()
{
  if (m_launched)
    return true;
  m_launched = true;
  StartTimer(kTickPeriodMs);
  std::error_code error;
  if (!std::filesystem::is_regular_file(m_installerPath, error)) {
    m_state = NotInstalled;
    return true;
  }
  const std::string folder = std::filesystem::path(m_installerPath).parent_path().string();
  CreateProgram(m_installerPath, {"-skipinstalldialogs"}, folder);
  return true;
}

bool SysPDInstallFunctor::Tick(uint64_t elapsedMs)
{
  Strong<SysPDInstallFunctor> keepAlive(this);
  m_elapsedMs += elapsedMs;
  // Even a missing installer is reported only after this delay: with 200 ms ticks, on the fifth.
  if (m_elapsedMs < kFirstLookMs)
    return true;
  if (m_state == NotInstalled || m_state == TimedOut || m_state == CannotCreate) {
    ReportError(m_state);
    return true;
  }
  // m_process is set here, because the states that leave it null have returned above.
  const Platform::ProcessExit exit = m_process->Poll();
  if (exit.m_kind == Platform::ProcessExit::Kind::Running)
    m_state = Waiting;
  else
    m_state = SysPD::FindPlayDock() ? Installed : Waiting;
  // Success is tested before the time-out, so a registration first seen on the tick that reaches
  // 45000 ms still counts.
  if (m_state == Installed) {
    ReportReady();
  } else if (m_elapsedMs >= kTimeoutMs) {
    ReportError(TimedOut);
  }
  return true;
}

}  // namespace SysPDInstall
