// krtool launch: starts the game of an installation as the launcher does (commands 70 and 700) and watches
// its start, printing each page event the launcher would send as a JSON array, one per line.
#include "config/ConfigKeys.h"
#include "launcher/app/AppParams.h"
#include "launcher/game/GameState.h"
#include "launcher/states/CommandCodes.h"
#include "platform/AuthKeyHandover.h"
#include "platform/MainLoop.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/HeadlessWindow.h"
#include "tools/krtool/ResultOutput.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace KrTool {
namespace {

// The start watch ends with the game's first status or its end; a game that neither reports nor ends is
// given this long.
constexpr uint64_t kLongestWatchMs = 10 * 60 * 1000;

// Prints the page events as they come and notes the watch's end.
class PrintingWindow final : public HeadlessWindow {
public:
  explicit PrintingWindow(FILE* output) : m_output(output) {}

  using HeadlessWindow::PostEvent;
  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override
  {
    nlohmann::json event = nlohmann::json::array({name});
    for (const std::string& arg : args)
      event.push_back(arg);
    std::fprintf(m_output, "%s\n", event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(m_output);
    if (name == "Game.OnRun")
      m_outcome = kOk;
    else if (name == "Game.OnStartError")
      m_outcome = kFailed;
    return true;
  }
  bool CallArray(const std::string&, const std::vector<std::string>&) override { return true; }
  bool CallPositional(const std::string&, const std::vector<std::string>&) override { return true; }

  // kOk or kFailed once the start ended; -1 before.
  int m_outcome = -1;

private:
  FILE* m_output;
};

int RunLaunch(std::span<char*> args)
{
  std::string root;
  std::string login;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--login" && i + 1 < args.size())
      login = args[++i];
    else if (root.empty() && !arg.starts_with("--"))
      root = arg;
    else
      return Fail(kUsage, "launch takes GAMEROOT [--login L] (see krtool launch --help)");
  }
  if (root.empty())
    return Fail(kUsage, "launch needs GAMEROOT (see krtool launch --help)");
  if (!root.ends_with('/'))
    root += '/';
  // The password is read, never taken from the command line, where every user could see it.
  std::string password;
  if (!login.empty())
    std::getline(std::cin, password);

  // The key as the launcher has it: from the environment, which the game's start hands on.
  AuthKey() = Platform::TakeAuthKeyFromEnvironment();

  FILE* output = TakeResultOutput();
  Config::LinkKeyTable();
  Strong<AppParams> params = MakeStrong<AppParams>();
  params->m_gameRoot = root;
  params->m_workDir = root + "bin/";
  params->m_gameVersionFile = "Profiles/game.version";
  params->m_launcherCfgPath = root + Config::kLauncherCfgPath;
  params->m_globalCfgPath = root + Config::kGlobalCfgPath;
  Config::LauncherSettings().Load(params->m_launcherCfgPath);
  Config::UserSettings().Load(params->m_globalCfgPath);

  PrintingWindow window(output);
  Strong<Game::GameState> game = Game::GameState::Create(&window, params);
  if (!game || !game->Start())
    return Fail(kFailed, "the game flow could not start");
  const std::string param = login.empty() ? std::string(" ") : login + "<=>" + password;
  game->OnCommand(CommandCode::GameRun, param);
  const uint64_t start = Platform::MonotonicMilliseconds();
  while (window.m_outcome < 0 && Platform::MonotonicMilliseconds() - start < kLongestWatchMs)
    Platform::RunMainLoopFor(50);
  if (window.m_outcome < 0)
    return Fail(kFailed, "the game neither reported its start nor ended");
  return window.m_outcome;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(launch, "launch", "GAMEROOT [--login L]",
               "Starts the game of the installation at GAMEROOT as the launcher does: \"KRgame.exe\" in its bin\n"
               "folder, with the launch token when Profiles/Launcher.cfg has a gameLaunchKey, the login L and the\n"
               "password read from the first line of standard input (never from the command line) in the game's\n"
               "environment, the authorisation key of the environment variable KR_AUTHKEY handed on in the game's\n"
               "environment, and the start watched through the game's status object. Prints each page event as a\n"
               "JSON array on its own line (\"Game.OnEpayCheck\", \"Game.OnPreRun\", then \"Game.OnRun\" or\n"
               "\"Game.OnStartError\" with the code). Exit code 0 when the game reported it runs, 1 on a start error.",
               KrTool::RunLaunch)
