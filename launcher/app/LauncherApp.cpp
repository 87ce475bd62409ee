#include "launcher/app/LauncherApp.h"

#include "config/GlobalRegistrator.h"
#include "config/GlobalVar.h"
#include "basic/Report.h"
#include "crypto/VersionSignature.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/CommandLineParams.h"
#include "launcher/app/Handoff.h"
#include "launcher/app/InstallationName.h"
#include "launcher/app/LauncherVersion.h"
#include "launcher/app/PathJoin.h"
#include "launcher/app/Predecessor.h"
#include "launcher/app/StartupChecks.h"
#include "launcher/firewall/FirewallRule.h"
#include "launcher/playdock/RunFunctors.h"
#include "launcher/ui/HTMLViewer.h"
#include "launcher/ui/VfsScheme.h"
#include "patch/Journal.h"
#include "platform/gui/Display.h"
#include "platform/gui/MessageBox.h"
#include "platform/SingleInstance.h"
#include "resources/PageArchive.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

// The folder the launcher runs from must be named "bin" (in any letter case).
bool RunsFromBinFolder()
{
  std::error_code error;
  std::string name = std::filesystem::current_path(error).filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name == "bin";
}

// Where the page archive's files may be overridden on disk by newer copies, and the archive's pack name.
constexpr char kResourcesRoot[] = "Resources/";
constexpr char kResourcesPack[] = "LauncherResources.pak";

}  // namespace

std::string LauncherApp::InstanceName(const std::string& gameRoot)
{
  return std::string(kInstanceName) + "." + std::to_string(geteuid()) + "." + InstallationDigest(gameRoot);
}

int LauncherApp::Run(const std::vector<std::string>& args)
{
  // The firewall step's elevated helper: it adds the rule and exits, with no window and no file written.
  if (Firewall::IsRuleHelperCall(args))
    return Firewall::RunRuleHelper();
  // Without a display the launcher still runs its checks; messages then go to standard error only.
  m_hasDisplay = Platform::OpenDisplay();
  std::setlocale(LC_ALL, "C");
  const std::string_view version = LauncherVersion::OfThisBuild();
  KR_REPORT("Launcher version %.*s", int(version.size()), version.data());
  if (Crypto::IsDevelopmentVersionKey())
    KR_REPORT("Development build: game version files are checked with the development key, whose private half "
              "is public (tests/keys/); build with -DKR_VERSION_KEY=<publisher key> for a release");

  Strong<AppParams> params(new AppParams);
  AppParams::Publish(params);
  params->LoadStartValues();
  CommandLineParams(*params).Parse(args);

  // Once PlayDock took over, it is started instead of the launcher.
  if (GlobalVar("use_playdock_start").GetBool() && SysPDRun::StartPlayDockInstead(params))
    return 0;

  if (!params->m_updateMode && !params->m_reinstallMode && !RunsFromBinFolder())
    return 0;

  WaitForPredecessor(*params);

  const std::string instanceName = InstanceName(params->m_gameRoot);
  std::unique_ptr<Platform::InstanceLock> instance = Platform::InstanceLock::Take(instanceName);
  if (!instance) {
    const Platform::RaiseAnswer answer = Platform::AskInstanceToRaise(instanceName);
    if (answer.m_kind != Platform::RaiseAnswer::Kind::OtherUser)
      return 0;
    // Whoever took our name is not our launcher: going on without the name would let a second launcher of
    // ours run on the same installation, and leaving silently would look like a launcher that never starts.
    std::string text = Resources::LoadString(StringId::MessageInstanceNameTaken);
    const std::string holder =
        "pid " + std::to_string(answer.m_holder) + ", uid " + std::to_string(answer.m_holderUser);
    if (size_t slot = text.find("%s"); slot != std::string::npos)
      text.replace(slot, 2, holder);
    Platform::ShowErrorMessage(text);
    return 1;
  }

  // The web engine needs the display even to register its scheme.
  if (m_hasDisplay)
    MountPageArchive();
  if (RunStartupChecks(*params) && !HandBackUnfinishedUpdate() && DeleteStalePatchCommand())
    RunMainWindow();
  VfsScheme::UnmountResources();
  return 0;
}

bool LauncherApp::MountPageArchive()
{
  std::string_view archive = Resources::PageArchive();
  if (archive.empty())
    KR_REPORT("can't open resources");
  return VfsScheme::MountResources(kResourcesRoot, kResourcesPack, archive);
}

std::string LauncherApp::PatchCommandFile()
{
  return JoinPath(AppParams::Get()->m_patchesDir, Resources::LoadString(StringId::PatchingCommandFile));
}

bool LauncherApp::HandBackUnfinishedUpdate()
{
  if (!Patch::HasUnfinishedCommit(AppParams::Get()->m_gameRoot))
    return false;
  // The tool rolls the commit forward from its journal, then goes on with the command file's entries.
  KR_REPORT("An update was interrupted in its commit: the patch tool finishes it");
  return RunHandoff({PatchCommandFile()});
}

bool LauncherApp::DeleteStalePatchCommand()
{
  std::filesystem::path command = PatchCommandFile();
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(command, error)))
    return true;
  if (std::filesystem::remove(command, error) && !error)
    return true;
  std::string text = Resources::LoadString(StringId::MessageFileLocked);
  std::string fullPath = std::filesystem::absolute(command, error).lexically_normal().string();
  size_t slot = text.find("%s");
  if (slot != std::string::npos)
    text.replace(slot, 2, fullPath);
  Platform::ShowErrorMessage(text);
  return false;
}

void LauncherApp::RunMainWindow()
{
  if (!m_hasDisplay) {
    KR_REPORT("Can't open the display: no window");
    return;
  }
  const Strong<AppParams>& params = AppParams::Get();
  std::vector<std::string> handoff;
  bool pageReady = false;
  {
    HTMLViewer viewer(kMainPage, Resources::LoadString(StringId::MainWindowKey), params, &handoff);
    viewer.DoModal();
    pageReady = viewer.IsPageReady();
  }
  if (!pageReady)
    Platform::ShowErrorMessage(Resources::LoadString(StringId::MessagePageNotReady));
  if (!handoff.empty())
    RunHandoff(handoff);
}
