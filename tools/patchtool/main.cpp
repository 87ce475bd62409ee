// DudeVuvodud.exe, the patch tool: brings the game installation to the versions listed in the command file
// the launcher wrote, then starts the launcher again.
//
//   DudeVuvodud.exe PATH/patching.cmd [-nolaunch]   (switches may also begin with '/')
//   DudeVuvodud.exe -version                      exits with the sync number
//
// The authorisation key arrives in the environment variable KR_AUTHKEY (platform/AuthKeyHandover.h) and is
// handed to the launcher started afterwards the same way; "-authkey KEY" is still accepted from callers that
// know only the old form, but the key is never put on a command line by the tool.
//
// The game root is the folder above the one holding the command file: the launcher writes it into its
// patch folder, "Patches/" under the root, wherever the tool itself was started from. The tool works from
// the root's bin/ folder, as the launcher does, so its log lands in Personal/Logs/ and the command file's
// relative paths mean what they meant to the launcher.
//
// A launcher that hands off closes right after it started the tool; the tool waits for it (up to 10 s) before
// it touches the installation, so that no launcher reads a half-updated game and the launcher started again
// afterwards finds the machine's launcher instance free.
//
// Exit codes: 0 the installation is at the last listed version; 1 an update failed (the installation is
// at the last version fully applied, or an interrupted commit waits for the next run); 2 bad arguments.
// The launcher is started again afterwards unless -nolaunch is given or a commit is left unfinished (the
// launcher would only hand it back to the tool).
#include "io/Logs.h"
#include "nstl/StrProc.h"
#include "patch/PatchFormat.h"
#include "platform/AuthKeyHandover.h"
#include "platform/gui/Display.h"
#include "platform/Process.h"
#include "tools/patchtool/ConsoleProgress.h"
#include "tools/patchtool/PatchRun.h"
#include "tools/patchtool/ProgressWindow.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr char kLauncherName[] = "Launcher.exe";
constexpr uint32_t kLauncherCloseWaitMs = 10000;

struct Arguments {
  std::string m_commandFile;
  std::string m_authKey;
  bool m_version = false;
  bool m_noLaunch = false;
};

std::optional<Arguments> Parse(int argc, char** argv)
{
  Arguments arguments;
  arguments.m_authKey = Platform::TakeAuthKeyFromEnvironment();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Switches begin with '-' or '/' as the launcher's do; anything else (an absolute path too) is plain.
    std::string name;
    if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/')) {
      const std::string rest = argument.substr(1);
      if (rest == "version" || rest == "nolaunch" || rest == "authkey")
        name = rest;
    }
    if (name == "version") {
      arguments.m_version = true;
    } else if (name == "nolaunch") {
      arguments.m_noLaunch = true;
    } else if (name == "authkey") {
      if (++i == argc)
        return std::nullopt;
      arguments.m_authKey = argv[i];
    } else if (arguments.m_commandFile.empty()) {
      arguments.m_commandFile = argument;
    } else {
      return std::nullopt;
    }
  }
  if (!arguments.m_version && arguments.m_commandFile.empty())
    return std::nullopt;
  return arguments;
}

void WaitForHandingOffLauncher()
{
  const pid_t parent = Platform::ParentProcessId();
  if (parent > 1 && fs::path(Platform::ProcessExecutablePath(parent)).filename() == kLauncherName &&
      !Platform::WaitForProcessExit(parent, kLauncherCloseWaitMs))
    std::fprintf(stderr, "DudeVuvodud: the launcher (process %d) did not close; going on\n", int(parent));
}

void StartLauncher(const std::string& gameRoot, const std::string& authKey)
{
  const std::string bin = (fs::path(gameRoot) / "bin").string();
  Platform::StartOptions options = Platform::StartOptions::InFolder(bin);
  options.m_environment = Platform::AuthKeyEnvironment(authKey);
  const Platform::StartResult started =
      Platform::StartProcess((fs::path(bin) / kLauncherName).string(), {}, options);
  if (!started)
    std::fprintf(stderr, "DudeVuvodud: cannot start the launcher: %s\n", started.m_error.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
  const std::optional<Arguments> arguments = Parse(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: DudeVuvodud.exe PATH/patching.cmd [-nolaunch]\n"
                         "       DudeVuvodud.exe -version\n"
                         "The authorisation key, when there is one, is read from the environment variable %s.\n",
                 Platform::kAuthKeyVariable);
    return kExitUsage;
  }
  if (arguments->m_version)
    return Patch::kToolSyncNumber;
  WaitForHandingOffLauncher();

  std::error_code code;
  const fs::path commandFile = fs::absolute(arguments->m_commandFile, code).lexically_normal();
  const std::string gameRoot = commandFile.parent_path().parent_path().string() + "/";
  if (::chdir((gameRoot + "bin").c_str()) != 0)
    std::fprintf(stderr, "DudeVuvodud: %sbin is missing; working from the current folder\n", gameRoot.c_str());

  PatchTool::RunResult result;
  const auto work = [&](PatchTool::IToolProgress& progress) {
    result = PatchTool::RunCommandFile(gameRoot, commandFile.string(), progress);
    progress.OnFinished(result.m_ok ? std::string() : result.m_error);
  };
  if (Platform::OpenDisplay()) {
    PatchTool::ProgressWindow window;
    window.Run([&] { work(window); });
  } else {
    PatchTool::ConsoleProgress console;
    work(console);
  }

  if (std::wostream* log = OpenLog(L"patching.log"))
    *log << (result.m_ok ? L"done at version " : L"stopped at version ") << StrProc::AnsiToWide(result.m_version)
         << std::endl;
  if (!arguments->m_noLaunch && !result.m_commitUnfinished)
    StartLauncher(gameRoot, arguments->m_authKey);
  return result.m_ok ? kExitOk : kExitFailed;
}
