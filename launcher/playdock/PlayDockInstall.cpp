/*
 * Finds the registered PlayDock, works out its lock names and start argument, and starts programs
 * for the launcher. FindPlayDock supplies the executable path, from which ReadInstanceNames
 * locates the settings that shape the lock names; IsInstanceRunning then tests those names.
 * Nothing is cached here, so each call reads the registry store or settings afresh.
 */
#include "launcher/playdock/PlayDockInstall.h"

#include "basic/Report.h"
#include "launcher/app/InstallationName.h"
#include "launcher/app/PathJoin.h"
#include "launcher/playdock/IniFile.h"
#include "nstl/StrProc.h"
#include "platform/LocalSocket.h"
#include "platform/RegistryStore.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace SysPD {
namespace fs = std::filesystem;
namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr size_t kMaxPathLength = 260;

}  // namespace

std::string ExecutableOfDisplayIcon(const std::string& displayIcon)
{
  // The length limit applies before the separator search. "/opt/pd/PlayDock,0" becomes
  // "/opt/pd/PlayDock", and a value that begins with a separator becomes empty.
  std::string path = displayIcon.substr(0, std::min(displayIcon.size(), kMaxPathLength));
  const size_t cut = path.find_first_of(",;?*|");
  if (cut != std::string::npos)
    path.resize(cut);
  return path;
}

std::optional<std::string> FindPlayDock()
{
  std::optional<std::string> icon = Platform::RegistryStore::ReadString(
      kUninstallKey + Resources::LoadString(StringId::PlayDockUninstallKey), "DisplayIcon");
  if (!icon)
    return std::nullopt;
  const std::string path = ExecutableOfDisplayIcon(*icon);
  std::error_code error;
  // The error-code overload makes a failed lookup return false instead of throwing, and opening
  // the stream tests that this user can read the file.
  if (path.empty() || !fs::is_regular_file(path, error) || !std::ifstream(path))
    return std::nullopt;
  return path;
}

InstanceNames ReadInstanceNames(const std::string& executable)
{
  InstanceNames names{Resources::LoadString(StringId::PlayDockUninstallKey), ""};
  const std::string settings = fs::path(executable).replace_extension("ini").string();
  // A name already contained in the base is not added again, and an empty one counts as contained.
  // "EU" would turn the base into "<base>-EU".
  if (std::optional<std::string> instance = PDInterCom::ReadIniValue(settings, "ExtCfg", "ExtInstanceName"))
    if (names.m_base.find(*instance) == std::string::npos)
      names.m_base += "-" + *instance;
  // DebugMode "1" gives the suffix "Dbg1", so the two locks tested are "<base>Dbg1" and
  // "<base>Dbg1Dbg0".
  if (std::optional<std::string> debug = PDInterCom::ReadIniValue(settings, "ExtCfg", "DebugMode"))
    names.m_suffix = "Dbg" + *debug;
  return names;
}

bool IsInstanceRunning(const InstanceNames& names)
{
  return Platform::IsNamedLockHeld(names.m_base + names.m_suffix) ||
         Platform::IsNamedLockHeld(names.m_base + names.m_suffix + "Dbg0");
}

std::string ShowGameArgument(const std::string& gameRoot)
{
  std::optional<std::string> gameId =
      PDInterCom::ReadIniValue(JoinPath(gameRoot, Resources::LoadString(StringId::PlayDockIni)), "WS", "GameId");
  // The light settings are read only when the first file has no GameId, and the built-in default
  // only when both lack it.
  if (!gameId)
    gameId = PDInterCom::ReadIniValue(JoinPath(gameRoot, Resources::LoadString(StringId::PlayDockLightIni)), "WS",
                                      "GameId");
  if (!gameId)
    gameId = Resources::LoadString(StringId::PlayDockLightDefaultVersion);
  return "corvidgames://show/" + *gameId + "/clientpath=" + StrProc::UrlEscape(CanonicalGameRoot(gameRoot));
}

std::shared_ptr<Platform::SpawnedProcess> StartProgram(const std::string& program, const std::vector<std::string>& args,
                                                       const std::string& folder)
{
  Platform::SpawnedProcess::Spec spec;
  spec.m_program = program;
  spec.m_args = args;
  spec.m_environment = Platform::CurrentEnvironmentWithout({});
  spec.m_workDir = folder;
  // PlayDock and its installer are the player's programs: never root's, even from an elevated launcher.
  spec.m_user = Platform::InvokingUser();
  std::string error;
  std::shared_ptr<Platform::SpawnedProcess> process = Platform::SpawnedProcess::Start(spec, &error);
  if (!process)
    KR_REPORT("Can't start %s: %s", program.c_str(), error.c_str());
  // Null after a failure; RunFunctorBase::CreateProgram turns that into CannotCreate.
  return process;
}

}  // namespace SysPD
