// The game's start as the page drives it, with the real engine and the real page: the page sends 70 and
// 700, the fake "KRgame.exe" starts and reports 0 through its status object, and the page hears "Game.OnRun".
#include "config/ConfigKeys.h"
#include "launcher/app/AppParams.h"
#include "launcher/ui/HTMLViewer.h"
#include "tests/io/TempFolder.h"
#include "tests/launcher/UiEnvironment.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {
namespace fs = std::filesystem;

TEST(GameLaunchUi, PlayFromThePageStartsTheGameAndThePageHearsItRuns)
{
  Config::LinkKeyTable();
  TempFolder root;
  const fs::path bin = root / "bin";
  fs::create_directories(bin);
  fs::copy_file(KR_FAKE_GAME, bin / "KRgame.exe");
  std::ofstream(bin / "fake-game.mode") << "status 0\n";
  Strong<AppParams> params = MakeStrong<AppParams>();
  params->m_gameRoot = root.Path().string() + "/";
  params->m_workDir = bin.string() + "/";
  params->m_globalCfgPath = (root / "Global.cfg").string();
  std::vector<std::string> handoff;
  auto viewer = std::make_unique<HTMLViewer>("vfs://Launcher/res/launcher.htm", "", params, &handoff);
  ASSERT_TRUE(viewer->Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return viewer->IsPageReady(); })) << "no 666 from the page";
  WebKitWebView* view = viewer->GetHtmlCtrl().GetView();

  UiTest::Evaluate(view, "App.Send(App.Commands.GAME_SET_READY_COMMAND); App.Send(App.Commands.GAME_RUN_COMMAND, 'hero<=>secret')");
  auto activity = [&] {
    return UiTest::Evaluate(view, "Page.Journal().join('\\n')");
  };
  EXPECT_TRUE(UiTest::RunUntil([&] { return activity().find("Game.OnRun") != std::string::npos; })) << activity();
  EXPECT_NE(activity().find("Game.OnPreRun"), std::string::npos);

  std::ifstream record(bin / "fake-game.record");
  std::string line;
  std::getline(record, line);
  viewer.reset();
  if (line.rfind("pid ", 0) == 0)
    ::kill(std::stoi(line.substr(4)), SIGKILL);
}

}  // namespace
