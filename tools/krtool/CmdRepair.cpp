// krtool repair: heals an installation from the command line with the launcher's own repair flow, as the
// page drives it: the full check (50), the repair request (60), the download (600) and the application
// (6000), then a full check again. A version file that does not load is first restored from the server (6).
#include "launcher/main/MainState.h"
#include "launcher/states/CommandCodes.h"
#include "platform/MainLoop.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/HeadlessWindow.h"
#include "tools/krtool/InstallationParams.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KrTool {
namespace {

using Event = std::vector<std::string>;

// How long one step may take: the download of a whole installation on a slow line included.
constexpr uint64_t kLongestStepMs = 24ull * 60 * 60 * 1000;

class RepairRun {
public:
  explicit RepairRun(Strong<AppParams> params) : m_main(MakeStrong<MainState>(&m_window, std::move(params))) {}
  ~RepairRun() { m_main = nullptr; }

  // Sends `code`, then runs the flows until one of `ends` is posted (and prints how long that took); that
  // event, or nothing when the command was refused without one or the step took too long.
  std::optional<Event> Step(int32_t code, std::initializer_list<std::string_view> ends)
  {
    const size_t from = m_window.m_events.size();
    const bool accepted = m_main->OnCommand(code, " ");
    const uint64_t start = Platform::MonotonicMilliseconds();
    size_t seen = from;
    for (;;) {
      for (; seen < m_window.m_events.size(); ++seen) {
        const Event& event = m_window.m_events[seen];
        ShowProgress(event);
        for (std::string_view end : ends) {
          if (event.at(0) == end) {
            std::printf("  took %.2f s\n", double(Platform::MonotonicMilliseconds() - start) / 1000);
            return event;
          }
        }
      }
      if (!accepted || Platform::MonotonicMilliseconds() - start > kLongestStepMs)
        return std::nullopt;
      Platform::RunMainLoopFor(20);
    }
  }

private:
  // Progress of the long steps, at most one line per ten percent.
  void ShowProgress(const Event& event)
  {
    if ((event.at(0) != "Downloader.OnProgress" && event.at(0) != "Repair.OnProgress" &&
         event.at(0) != "FullCheck.OnProgress") || event.size() < 2)
      return;
    const int percent = std::stoi(event[1]);
    if (event.at(0) != m_progressEvent || percent / 10 != m_lastPercent / 10) {
      std::printf("  %s %d%%\n", event.at(0) == "Downloader.OnProgress" ? "downloaded" : "done", percent);
      std::fflush(stdout);
    }
    m_progressEvent = event.at(0);
    m_lastPercent = percent;
  }

  RecordingWindow m_window;
  Strong<MainState> m_main;
  std::string m_progressEvent;
  int m_lastPercent = -1;
};

// Prints the file groups (path, size, code, index) of an event from `first` on.
void PrintFiles(const char* verb, const Event& event, size_t first)
{
  for (size_t i = first; i + 3 < event.size(); i += 4)
    std::printf("  %s %s (%s bytes, code %s)\n", verb, event[i].c_str(), event[i + 1].c_str(), event[i + 2].c_str());
}

std::string Describe(const std::optional<Event>& event)
{
  if (!event)
    return "the step was refused or did not end";
  std::string text = event->at(0);
  for (size_t i = 1; i < event->size() && i < 3; ++i)
    text += " " + event->at(i);
  return text;
}

// The full check; restores the version file first when it does not load. The check's ending event.
std::optional<Event> FullCheck(RepairRun& run)
{
  std::printf("full check\n");
  std::optional<Event> check =
      run.Step(CommandCode::FullCheckRun, {"FullCheck.OnSuccess", "FullCheck.OnComplete", "FullCheck.OnSystemCrash",
                                           "FullCheck.OnFailGameVersion"});
  if (!check || check->at(0) != "FullCheck.OnFailGameVersion")
    return check;
  std::printf("the version file does not load: restoring it from the server\n");
  std::optional<Event> restore = run.Step(CommandCode::RepairGameVersion,
                                          {"Repair.OnGameVersionRepaired", "Repair.OnSaveError",
                                           "Repair.OnServerError", "Repair.OnLogicError"});
  if (!restore || restore->at(0) != "Repair.OnGameVersionRepaired") {
    std::printf("  failed: %s\n", Describe(restore).c_str());
    return check;
  }
  std::printf("full check\n");
  return run.Step(CommandCode::FullCheckRun, {"FullCheck.OnSuccess", "FullCheck.OnComplete", "FullCheck.OnSystemCrash",
                                              "FullCheck.OnFailGameVersion"});
}

// The repair of the files `check` lists; true when the application succeeded.
bool RepairFiles(RepairRun& run, const Event& check)
{
  std::printf("repair request\n");
  std::optional<Event> answer =
      run.Step(CommandCode::RipRequest, {"Repair.OnAnswer", "Repair.OnServerError", "Repair.OnLogicError"});
  if (!answer || answer->at(0) != "Repair.OnAnswer") {
    std::printf("  failed: %s\n", Describe(answer).c_str());
    return false;
  }
  std::printf("download\n");
  std::optional<Event> download =
      run.Step(CommandCode::RipDownload, {"Repair.OnDownloadComplete", "Repair.OnError", "Repair.OnLauncherRepair",
                                          "Launcher.OnDiskSpaceError", "Launcher.OnAccessRightsError",
                                          "Downloader.OnUncorrectableError"});
  if (!download || download->at(0) != "Repair.OnDownloadComplete") {
    if (download && download->at(0) == "Repair.OnLauncherRepair")
      std::printf("  the launcher's own files are damaged: reinstall the launcher\n");
    else
      std::printf("  failed: %s\n", Describe(download).c_str());
    return false;
  }
  std::printf("application\n");
  std::optional<Event> applied =
      run.Step(CommandCode::RipApply, {"Repair.OnSuccess", "Repair.OnFail", "Repair.OnLockedFile"});
  if (applied && applied->at(0) == "Repair.OnLockedFile") {
    // Nobody is there to free the file: the application gives up on it.
    std::printf("  cannot replace %s: giving up\n", applied->at(2).c_str());
    applied = run.Step(CommandCode::RepairElockAbort, {"Repair.OnSuccess", "Repair.OnFail"});
  }
  if (!applied || applied->at(0) != "Repair.OnSuccess") {
    std::printf("  failed: %s\n", Describe(applied).c_str());
    if (applied && applied->at(0) == "Repair.OnFail")
      PrintFiles("not repaired", *applied, 2);
    return false;
  }
  PrintFiles("repaired", *applied, 1);
  return true;
}

int RunRepair(std::span<char*> args)
{
  std::string root;
  std::string serverConfig;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--server-config" && i + 1 < args.size())
      serverConfig = args[++i];
    else if (arg.starts_with("--") || !root.empty())
      return Fail(kUsage, "repair needs GAMEROOT [--server-config FILE] (see krtool repair --help)");
    else
      root = arg;
  }
  if (root.empty())
    return Fail(kUsage, "repair needs GAMEROOT (see krtool repair --help)");

  RepairRun run(ParamsOf(root, serverConfig));
  std::optional<Event> check = FullCheck(run);
  if (check && check->at(0) == "FullCheck.OnComplete") {
    PrintFiles("damaged", *check, 1);
    if (!RepairFiles(run, *check))
      return kFailed;
    check = FullCheck(run);
  }
  if (check && check->at(0) == "FullCheck.OnSuccess") {
    std::printf("the installation is intact\n");
    return kOk;
  }
  if (check && check->at(0) == "FullCheck.OnSystemCrash") {
    PrintFiles("damaged", *check, 1);
    std::printf("the files of the running program are damaged: reinstall the game\n");
  } else if (check && check->at(0) == "FullCheck.OnComplete") {
    PrintFiles("still damaged", *check, 1);
  } else {
    std::printf("the full check failed: %s\n", Describe(check).c_str());
  }
  return kFailed;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(repair, "repair", "GAMEROOT [--server-config FILE]",
               "Heals the installation at GAMEROOT with the launcher's own repair: a full check of every file\n"
               "against Profiles/game.version, the repair request to the patch server named in\n"
               "Profiles/Launcher.cfg (or FILE), the download of the damaged files from the repair package's\n"
               "torrent into GAMEROOT/Patches, their application, and a full check again. A version file that\n"
               "does not load is first restored from the server's copy. Prints each step, its progress, its time and\n"
               "the repaired files. A file that cannot be replaced (immutable, read-only file system) is given up.\n"
               "Exit code 0 when the installation is intact at the end, 1 otherwise.",
               KrTool::RunRepair)
