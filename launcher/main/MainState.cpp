#include "launcher/main/MainState.h"

#include "basic/Report.h"
#include "config/GlobalRegistrator.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "launcher/checks/FastCheckState.h"
#include "launcher/firewall/FirewallRule.h"
#include "launcher/game/GameState.h"
#include "launcher/playdock/SysPDState.h"
#include "launcher/repair/VersionRepairState.h"
#include "launcher/selfupdate/LauncherDownloadState.h"
#include "launcher/selfupdate/LauncherUpdateState.h"
#include "launcher/update/VersionUpdateState.h"
#include "launcher/override/GlobalOverrideState.h"
#include "launcher/prefs/LocaleState.h"
#include "launcher/prefs/PrefsState.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/FlowSettings.h"
#include "launcher/states/IHtmlScript.h"
#include "launcher/states/IMainWindow.h"
#include "nstl/StrProc.h"
#include "platform/Process.h"
#include "platform/Shell.h"

#include <utility>

namespace {

Weak<MainState>& Published()
{
  static Weak<MainState> state;
  return state;
}

// The rate used when the page switches the reserve channel on without naming one, kilobytes per second.
constexpr int32_t kDefaultReserveChannelRate = 200;

}  // namespace

MainState::MainState(IMainWindow* window, Strong<AppParams> params) : m_window(window), m_params(std::move(params)) {}

Strong<MainState> MainState::GetCurrent()
{
  return Published().Lock();
}

void MainState::Publish(const Strong<MainState>& state)
{
  Published() = state;
}

bool MainState::OnCommand(int32_t code, const std::string& param)
{
  Strong<MainState> keepAlive(this);
  if (MultiState::OnCommand(code, param))
    return true;
  return HandleOwnCommand(code, param);
}

bool MainState::ReplaceFlowAndForward(const std::function<Strong<IState>()>& create, int32_t code,
                                      const std::string& param)
{
  SetSlot(FlowSlot, nullptr);
  Strong<IState> flow = create();
  if (!flow)
    return false;
  SetSlot(FlowSlot, flow);
  return flow->OnCommand(code, param);
}

bool MainState::HandleOwnCommand(int32_t code, const std::string& param)
{
  switch (code) {
  case CommandCode::AppBreak:
    SetSlot(FlowSlot, nullptr);
    return true;
  case CommandCode::LocaleLoad: {
    Strong<LocaleState> locale = LocaleState::Create(m_window);
    SetSlot(LocaleSlot, locale);
    return locale->Load();
  }
  case CommandCode::LocaleSetData:
    return SetLocaleData(param);
  case CommandCode::PrefsLoad: {
    Strong<PrefsState> prefs = PrefsState::Create(m_window);
    SetSlot(PrefsSlot, prefs);
    return prefs->Load(param);
  }
  case CommandCode::FastCheckRun: {
    SetSlot(FlowSlot, nullptr);
    Strong<FastCheckState> fastCheck = FastCheckState::Create(m_window, *m_params);
    if (!fastCheck)
      return false;
    SetSlot(FlowSlot, fastCheck);
    return fastCheck->Start();
  }
  case CommandCode::GameSetReady: {
    SetSlot(FlowSlot, nullptr);
    Strong<Game::GameState> game = Game::GameState::Create(m_window, m_params);
    if (!game)
      return false;
    SetSlot(FlowSlot, game);
    return game->Start();
  }
  case CommandCode::InitialCheck:
    return ReplaceFlowAndForward([this] { return MakeStrong<VersionUpdateState>(m_window, m_params); }, code, param);
  case CommandCode::FullCheckRun:
  case CommandCode::ProgressiveFullCheckRun:
  case CommandCode::ProgressiveMinimumCheckRun:
    return ReplaceFlowAndForward([this] { return MakeStrong<VersionRepairState>(m_window, m_params); }, code, param);
  case CommandCode::OverrideProcess: {
    if (m_params->m_launcherCfgPath.empty())
      return false;
    SetSlot(FlowSlot, nullptr);
    Strong<GOverride::GlobalOverrideState> globalOverride = GOverride::GlobalOverrideState::Create(m_window, *m_params);
    SetSlot(FlowSlot, globalOverride);
    return globalOverride->Start();
  }
  case CommandCode::LauncherReserveDownloadChannel:
    return SetReserveChannel(param);
  case CommandCode::LauncherUpdate: {
    SetSlot(FlowSlot, nullptr);
    Strong<LauncherUpdateState> update = LauncherUpdateState::Create(m_window, m_params);
    SetSlot(FlowSlot, update);
    return update->Start();
  }
  case CommandCode::NewLauncher:
    return ReplaceFlowAndForward([this] { return MakeStrong<LauncherDownloadState>(m_window, m_params); }, code, param);
  case CommandCode::RunNewLauncher:
    RestartInstalled();
    m_window->Close(IMainWindow::Result::Cancel);
    return true;
  case CommandCode::OpenFirewallSettings:
    return OpenFirewallSettings();
  case CommandCode::RetryFirewallRule:
    m_window->GetScript().PostEvent("Firewall.OnRetry",
                                    {Firewall::RetryFirewallRule(*m_params, m_window->GetDialogs())});
    return true;
  case CommandCode::RunSysPD:
    return ReplaceFlowAndForward([this] { return MakeStrong<SysPDState>(m_window, m_params); }, code, param);
  case CommandCode::SkipSysPD:
    GlobalRegistrator::Instance().SetValue("sys_pd_skip_date", GlobalValue(StrProc::ToInt64(param)));
    return true;
  case CommandCode::RunKRdiag:
    return RunKRdiag();
  case CommandCode::FrameLoad:
    m_window->GetScript().PostEvent("Launcher.OnFrameLoad", {param});
    return false;
  case CommandCode::SaveLogin:
    return SaveLogin(param);
  case CommandCode::AppExit:
    // The window leaves after its children have seen the code; nothing of MainState's own to do.
    return false;
  default:
    // A code no state took: unknown, or one of a flow that is not built or not running. Said, not swallowed.
    KR_REPORT("Command %d not handled", int(code));
    return false;
  }
}

bool MainState::SetLocaleData(const std::string& param)
{
  std::vector<std::string> parts = StrProc::Split(param, "|");
  if (parts.size() >= 2) {
    FlowSettings::LocaleData& data = FlowSettings::GetLocaleData();
    data.m_usesChannelServerList = StrProc::ToBool(parts[0]);
    data.m_channelServerListUrl = parts[1];
  }
  return true;
}

bool MainState::SetReserveChannel(const std::string& param)
{
  std::vector<std::string> parts = StrProc::Split(param, ":");
  int32_t rate = 0;
  if (StrProc::ToBool(parts[0]))
    rate = parts.size() >= 2 ? std::max(StrProc::ToInt(parts[1]), 0) : kDefaultReserveChannelRate;
  FlowSettings::ReserveChannelRate() = rate;
  return true;
}

bool MainState::OpenFirewallSettings()
{
  return Platform::OpenFirewallSettings();
}

bool MainState::RunKRdiag()
{
  Platform::StartOptions options = Platform::StartOptions::DetachedTool();
  options.m_forThePlayer = true;
  Platform::StartResult started = Platform::StartProcess("KRdiag.exe", {}, options);
  if (!started) {
    m_window->GetScript().PostEvent("Launcher.OnKRdiagRunError", {started.m_error});
    return false;
  }
  m_window->Minimize();
  return true;
}

bool MainState::SaveLogin(const std::string& login)
{
  m_params->m_launcherLogin = login;
  m_params->SaveUserSettings();
  m_window->GetScript().PostEvent("Launcher.SetLogin", {login});
  return true;
}
