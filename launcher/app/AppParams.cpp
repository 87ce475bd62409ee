#include "launcher/app/AppParams.h"

#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"
#include "launcher/app/PathJoin.h"
#include "platform/AuthKeyHandover.h"
#include "platform/Process.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

Strong<AppParams>& Published()
{
  static Strong<AppParams> params;
  return params;
}

GlobalValue Setting(const char* name)
{
  return GlobalRegistrator::Instance().GetValue(name);
}

void SetSetting(const char* name, const GlobalValue& value)
{
  GlobalRegistrator::Instance().SetValue(name, value);
}

}  // namespace

void AppParams::LoadStartValues()
{
  Config::LinkKeyTable();
  std::error_code error;
  m_modulePath = std::filesystem::weakly_canonical(Platform::ExecutablePath(), error).string();
  std::filesystem::current_path(std::filesystem::path(m_modulePath).parent_path(), error);
  m_uacRestart = false;
  m_repairRequested = false;
  AuthKey() = Platform::TakeAuthKeyFromEnvironment();
  m_workDir = "./";
  m_gameRoot = Resources::LoadString(StringId::GameRoot);
  m_switchPath.clear();
  m_updateMode = m_reinstallMode = m_dropTempMode = false;
  m_patchesDir = JoinPath(m_gameRoot, Resources::LoadString(StringId::PatchesFolder));
  std::filesystem::create_directories(m_patchesDir, error);
  m_gameVersionFile = Resources::LoadString(StringId::GameVersionFile);
  m_globalCfgPath = JoinPath(m_gameRoot, Resources::LoadString(StringId::GlobalCfgFile));
  m_launcherCfgPath = JoinPath(m_gameRoot, Resources::LoadString(StringId::LauncherCfgFile));
  m_screenshotDir = "../Personal/Screenshots/";
  m_launcherTitle = Resources::LoadString(StringId::LauncherTitle);
  m_gameTitle = Resources::LoadString(StringId::GameTitle);
  m_firewallRuleDescription = Resources::LoadString(StringId::FirewallRuleDescription);

  SetSetting("hostIP", GlobalValue(Resources::LoadString(StringId::DefaultHost)));
  SetSetting("hostPort", GlobalValue(Resources::LoadNumber(StringId::DefaultPort)));
  SetSetting("hostPath", GlobalValue(Resources::LoadString(StringId::DefaultHostPath)));
  Config::LauncherSettings().Load(m_launcherCfgPath);
  m_hostIP = Setting("hostIP").AsString();
  m_hostPath = Setting("hostPath").AsString();
  m_hostPort = uint16_t(Setting("hostPort").AsInt());
  m_hostTimeout = int32_t(Setting("hostTimeout").AsDouble());
  Config::UserSettings().Load(m_globalCfgPath);
  m_launcherLogin = Setting("launcherLogin").AsString();
}

const Strong<Game::IGameVersion>& AppParams::GetGameVersion()
{
  if (!m_gameVersion)
    m_gameVersion = Game::LoadGameVersion(Game::GameVersionFormat, m_gameRoot, m_gameVersionFile, 0);
  return m_gameVersion;
}

void AppParams::SaveUserSettings()
{
  SetSetting("launcherLogin", GlobalValue(m_launcherLogin));
  SetSetting("screenshot_dir", GlobalValue(m_screenshotDir));
  Config::UserSettings().Save();
}

const Strong<AppParams>& AppParams::Get()
{
  return Published();
}

void AppParams::Publish(Strong<AppParams> params)
{
  Published() = std::move(params);
}

std::string& AuthKey()
{
  static std::string key;
  return key;
}
