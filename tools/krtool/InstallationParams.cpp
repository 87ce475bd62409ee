/*
 * Fills the launch parameters from an installation's folder and its two configuration files, in a
 * fixed order: the key table is linked, both files are loaded, and only then are the host values
 * read back through Setting.
 */
#include "tools/krtool/InstallationParams.h"

#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"

namespace KrTool {
namespace {

GlobalValue Setting(const char* name)
{
  return GlobalRegistrator::Instance().GetValue(name);
}

}  // namespace

Strong<AppParams> ParamsOf(std::string root, const std::string& serverConfig)
{
  Config::LinkKeyTable();
  if (!root.ends_with('/'))
    root += '/';
  Strong<AppParams> params = MakeStrong<AppParams>();
  params->m_gameRoot = root;
  params->m_gameVersionFile = "Profiles/game.version";
  params->m_patchesDir = root + "Patches/";
  // A given serverConfig is used as it stands and is not looked up under root.
  params->m_launcherCfgPath = serverConfig.empty() ? root + Config::kLauncherCfgPath : serverConfig;
  params->m_globalCfgPath = root + Config::kGlobalCfgPath;
  Config::LauncherSettings().Load(params->m_launcherCfgPath);
  Config::UserSettings().Load(params->m_globalCfgPath);
  params->m_hostIP = Setting("hostIP").AsString();
  params->m_hostPath = Setting("hostPath").AsString();
  params->m_hostPort = uint16_t(Setting("hostPort").AsInt());
  params->m_hostTimeout = int32_t(Setting("hostTimeout").AsDouble());
  return params;
}

}  // namespace KrTool
