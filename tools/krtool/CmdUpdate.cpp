// krtool update: the launcher's whole update of an installation without a window, with the launcher's own
// flows: the initial check, the patch request, the download, the application (the tool installed and
// "patching.cmd" written), then the installed tool run on that file; finally the full check.
#include "gamebase/GameVersion.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/SignedProgram.h"
#include "launcher/main/MainState.h"
#include "launcher/states/CommandCodes.h"
#include "net/PatchServerValues.h"
#include "platform/MainLoop.h"
#include "platform/Process.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FullCheckReport.h"
#include "tools/krtool/HeadlessWindow.h"
#include "tools/krtool/InstallationParams.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace KrTool {
namespace {

// How long one step may wait for its answer; a download of a large patch takes long, so the bound is generous.
constexpr uint64_t kLongestStepMs = 6 * 60 * 60 * 1000;
// How long a step that did not start may take to report why (its first tick).
constexpr uint64_t kFailureReportMs = 2000;
// How often the download's progress is printed.
constexpr uint64_t kProgressPeriodMs = 5000;

// Stands in for the launcher's window: prints the page events, keeps their names and the hand-off.
class UpdateWindow final : public HeadlessWindow {
public:
  using HeadlessWindow::PostEvent;
  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override
  {
    if (name == "Downloader.OnPeersInfo")
      return true;
    if (name == "Downloader.OnProgress") {
      const uint64_t now = Platform::MonotonicMilliseconds();
      if (now - m_lastProgress < kProgressPeriodMs)
        return true;
      m_lastProgress = now;
    } else {
      m_events.push_back(name);
    }
    std::string line = "  " + name;
    for (const std::string& arg : args)
      line += " " + arg;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return true;
  }
  bool CallArray(const std::string&, const std::vector<std::string>&) override { return true; }
  bool CallPositional(const std::string&, const std::vector<std::string>&) override { return true; }
  void EndWithHandoff(std::vector<std::string> arguments) override { m_handoff = std::move(arguments); }

  // Pumps the main loop until one of `names` was posted or a hand-off was asked for; the event's name, or
  // empty after `timeoutMs`.
  std::string WaitFor(std::initializer_list<const char*> names, uint64_t timeoutMs = kLongestStepMs)
  {
    const uint64_t start = Platform::MonotonicMilliseconds();
    for (;;) {
      for (const std::string& event : m_events)
        if (std::find(names.begin(), names.end(), event) != names.end())
          return event;
      if (!m_handoff.empty() || Platform::MonotonicMilliseconds() - start > timeoutMs)
        return {};
      Platform::RunMainLoopFor(10);
    }
  }

  std::vector<std::string> m_events;
  std::vector<std::string> m_handoff;

private:
  uint64_t m_lastProgress = 0;
};

void Step(const char* text)
{
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// Runs the tool installed in the launcher folder on the hand-off's arguments, without restarting the launcher.
int RunPatchTool(const AppParams& params, std::vector<std::string> args)
{
  const std::string tool = std::filesystem::absolute(params.m_workDir + "DudeVuvodud.exe").string();
  std::string line = "patch tool: " + tool;
  for (const std::string& arg : args)
    line += " " + arg;
  std::printf("%s -nolaunch\n", line.c_str());
  std::fflush(stdout);
  const SignedProgramCheck check = CheckSignedProgram(tool);
  if (!check.m_valid)
    return Fail(kFailed, "patch tool refused: " + check.m_reason);
  args.push_back("-nolaunch");
  const Platform::ProgramOutcome run = Platform::RunProgram(tool, args, {params.m_workDir, true});
  if (!run.m_exitCode)
    return Fail(kFailed, "the patch tool did not end normally: " + run.m_error);
  if (*run.m_exitCode != 0)
    return Fail(kFailed, "the patch tool failed with exit code " + std::to_string(*run.m_exitCode));
  return kOk;
}

// The flows up to the hand-off; kOk with `handoff` empty when the installation is current.
int UpdateThroughFlows(MainState& main, UpdateWindow& window, std::vector<std::string>& handoff)
{
  Step("initial check");
  main.OnCommand(CommandCode::InitialCheck, " ");
  // An interrupted update is handed to the tool again at once.
  if (!window.m_handoff.empty() ||
      window.WaitFor({"InitialCheck.OnReadyToUpdate", "InitialCheck.OnNeedRepair"}) != "InitialCheck.OnReadyToUpdate") {
    handoff = window.m_handoff;
    return handoff.empty() ? Fail(kFailed, "the installation needs a repair first") : kOk;
  }

  Step("patch request");
  if (!main.OnCommand(CommandCode::PatchesRequest, " "))
    return Fail(kFailed, "the patch request could not start");
  const std::string answer = window.WaitFor({"Patching.OnAnswer", "Patching.OnResponse", "Patching.OnUpdateLauncher",
                                             "Patching.OnServerError", "Patching.OnLogicError"});
  if (answer == "Patching.OnResponse")
    return kOk;
  if (answer != "Patching.OnAnswer")
    return Fail(kFailed, "the patch request ended with " + (answer.empty() ? "no answer" : answer));

  Step("download");
  const bool started = main.OnCommand(CommandCode::PatchesDownload, " ");
  const std::string downloaded =
      window.WaitFor({"Patching.OnDownloadComplete", "Patching.OnTorrentError", "Launcher.OnAccessRightsError",
                      "Launcher.OnDiskSpaceError", "Patching.OnDownloadCompleteTimeout"},
                     started ? kLongestStepMs : kFailureReportMs);
  if (downloaded != "Patching.OnDownloadComplete")
    return Fail(kFailed, "the download ended with " + (downloaded.empty() ? "no answer" : downloaded));

  Step("apply");
  if (!main.OnCommand(CommandCode::PatchesApply, " ") || window.m_handoff.empty())
    return Fail(kFailed, "the patches could not be handed to the patch tool");
  handoff = window.m_handoff;
  return kOk;
}

int RunUpdate(std::span<char*> args)
{
  if (args.size() != 1)
    return Fail(kUsage, "update needs GAMEROOT (see krtool update --help)");
  const std::string root = std::filesystem::absolute(args[0]).lexically_normal().string();
  Strong<AppParams> params = ParamsOf(root);
  params->m_workDir = params->m_gameRoot + "bin/";
  const Strong<Game::IGameVersion>& installed = params->GetGameVersion();
  if (!installed)
    return Fail(kFailed, params->m_gameRoot + params->m_gameVersionFile + ": the game version cannot be loaded");
  std::printf("installation %s at version %s; server %s:%u%s\n", params->m_gameRoot.c_str(),
              installed->GetVersion().c_str(), params->m_hostIP.c_str(), unsigned(params->m_hostPort),
              params->m_hostPath.c_str());

  std::vector<std::string> handoff;
  {
    UpdateWindow window;
    Strong<MainState> main = MakeStrong<MainState>(&window, params);
    if (int result = UpdateThroughFlows(*main, window, handoff); result != kOk)
      return result;
  }
  if (!handoff.empty())
    if (int result = RunPatchTool(*params, handoff); result != kOk)
      return result;

  Step("full check");
  Strong<Game::IGameVersion> version =
      Game::LoadGameVersion(Game::GameVersionFormat, params->m_gameRoot, params->m_gameVersionFile, 0);
  if (!version)
    return Fail(kFailed, params->m_gameRoot + params->m_gameVersionFile + ": the game version cannot be loaded");
  const std::string& server = PatchServerValues::ServerGameVersion();
  std::printf("version %s, server version %s\n", version->GetVersion().c_str(), server.c_str());
  const int check = ReportFullCheck(*version, params->m_gameRoot, false);
  if (version->GetVersion() != server)
    return Fail(kFailed, "the installation is not at the server's version");
  return check;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(update, "update", "GAMEROOT",
               "Runs the launcher's whole update of the installation at GAMEROOT without a window, with the\n"
               "launcher's own flows and the server of its Profiles/Launcher.cfg: the initial check, the patch\n"
               "request, the download of every patch of the route (all files), the application (the patch set's\n"
               "signed tool installed in bin/ and Patches/patching.cmd written), then the installed tool run on\n"
               "that file with -nolaunch; an update interrupted earlier is handed to the tool at once. Prints\n"
               "each step and the page's events. Exit code 0 when the installation is then at the server's\n"
               "version and its full check finds it intact; 1 otherwise.",
               KrTool::RunUpdate)
