/*
 * Takes the downloaded launcher copy from its folder to a running process. The copy is located and
 * checked before anything is started; a refusal deletes the download, while a failed process start
 * leaves it on disk.
 */
#include "launcher/selfupdate/DownloadedLauncher.h"

#include "basic/Report.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "launcher/selfupdate/KeepingRemoval.h"
#include "launcher/selfupdate/LauncherCopyCheck.h"
#include "platform/Process.h"

#include <system_error>

namespace SelfUpdate {
namespace fs = std::filesystem;
namespace {

constexpr char kLauncherExecutable[] = "Launcher.exe";

}  // namespace

// Plain files are skipped, and "first" means the order in which the file system lists the entries,
// which is not sorted. A folder that cannot be opened gives the empty path, like one without
// sub-folders.
fs::path FindDownloadedCopy(const fs::path& downloadFolder)
{
  std::error_code error;
  for (fs::directory_iterator entries(downloadFolder, error); !error && entries != fs::directory_iterator();
       entries.increment(error))
    if (entries->is_directory(error))
      return entries->path();
  return {};
}

std::vector<std::string> DownloadedLauncherArguments(const AppParams& params, RunAction action)
{
  // Two steps up from the executable: "C:/Game/bin/Launcher.exe" gives "C:/Game".
  const fs::path installationRoot = fs::path(params.m_modulePath).parent_path().parent_path();
  std::vector<std::string> args = {action == RunAction::Update ? "/update" : "/reinstall",
                                   installationRoot.generic_string()};
  AppendPassedOn(params, &args);
  return args;
}

RunOutcome RunDownloadedLauncher(const AppParams& params, const fs::path& downloadFolder, RunAction action)
{
  const fs::path found = FindDownloadedCopy(downloadFolder);
  // Absolute: the program is started from its own folder.
  std::error_code error;
  // An empty path is passed through as it is, since making it absolute could hide from the next
  // line that nothing was found.
  const fs::path copy = found.empty() ? found : fs::absolute(found, error);
  CopyCheck check = copy.empty() || error ? CopyCheck{false, "no launcher copy was downloaded"} : CheckLauncherCopy(copy);
  if (!check) {
    KR_REPORT("Downloaded launcher refused: %s", check.m_reason.c_str());
    // The outcome is Refused whether or not this deletion succeeds.
    RemoveKeeping(downloadFolder, fs::path(params.m_modulePath).parent_path());
    return RunOutcome::Refused;
  }
  Platform::StartResult started = Platform::StartProcess((copy / kLauncherExecutable).string(),
                                                         DownloadedLauncherArguments(params, action),
                                                         WithAuthKey(Platform::StartOptions::InFolder(copy.string())));
  if (!started) {
    KR_REPORT("Can't start the downloaded launcher: %s", started.m_error.c_str());
    return RunOutcome::NotStarted;
  }
  return RunOutcome::Started;
}

}  // namespace SelfUpdate
