// The game flow as the page drives it (70, then 700, 770): the fake "KRgame.exe" in the tree's bin folder is
// started for real, and its start is watched through its status object on the flow's timer.
#include "config/GlobalVar.h"
#include "crypto/PasswordEncoding.h"
#include "launcher/game/GameCommand.h"
#include "launcher/game/LaunchToken.h"
#include "launcher/prefs/DownloadFlags.h"
#include "net/PatchServerValues.h"
#include "platform/GameProcess.h"
#include "platform/MainLoop.h"
#include "platform/SharedStatus.h"
#include "tests/support/LauncherFlowTest.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;

using Event = std::vector<std::string>;

class GameFlowTest : public LauncherFlowTest {
protected:
  GameFlowTest()
  {
    m_bin = m_tree / "bin/";
    fs::create_directories(m_bin);
    fs::copy_file(KR_FAKE_GAME, m_bin + "KRgame.exe");
    m_params->m_workDir = m_bin;
    AuthKey().clear();
    GlobalVar("gameLaunchKey").Set("");
    DownloadFlags::ProgressiveDownload() = false;
  }
  ~GameFlowTest() override
  {
    for (pid_t pid : StartedGames())
      ::kill(pid, SIGKILL);
    Platform::RemoveSharedStatus(StatusObject());
  }

  void SetMode(const std::string& mode) { std::ofstream(m_bin + "fake-game.mode") << mode << "\n"; }
  std::string StatusObject() const { return Game::GameStatusObjectName(m_tree.Root(), geteuid()); }

  // The record lines of every start, in order: one vector of lines per start.
  std::vector<std::vector<std::string>> Starts() const
  {
    std::vector<std::vector<std::string>> starts;
    std::ifstream record(m_bin + "fake-game.record");
    std::vector<std::string> current;
    for (std::string line; std::getline(record, line);) {
      if (line == "end") {
        starts.push_back(current);
        current.clear();
      } else {
        current.push_back(line);
      }
    }
    return starts;
  }
  std::vector<pid_t> StartedGames() const
  {
    std::vector<pid_t> pids;
    for (const auto& start : Starts())
      pids.push_back(pid_t(std::stoi(start.at(0).substr(4))));
    return pids;
  }
  std::vector<std::string> Arguments(size_t start = 0) const
  {
    std::vector<std::string> args;
    const std::vector<std::vector<std::string>> starts = Starts();
    for (const std::string& line : starts.at(start))
      if (line.rfind("arg ", 0) == 0)
        args.push_back(line.substr(4));
    return args;
  }
  std::string Variable(const std::string& name, size_t start = 0) const
  {
    const std::vector<std::vector<std::string>> starts = Starts();
    for (const std::string& line : starts.at(start))
      if (line.rfind("env " + name + "=", 0) == 0)
        return line.substr(5 + name.size());
    return "<unset>";
  }

  // Runs the page's 70 and 700; the outcome event of the start watch.
  Event RunGame(const std::string& param)
  {
    EXPECT_TRUE(Command(70));
    EXPECT_TRUE(Command(700, param));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FindEvent("Game.OnRun") && !FindEvent("Game.OnStartError") && std::chrono::steady_clock::now() < deadline)
      Platform::RunMainLoopFor(10);
    if (std::optional<Event> run = FindEvent("Game.OnRun"))
      return *run;
    return FindEvent("Game.OnStartError").value_or(Event{"<nothing>"});
  }

  std::string m_bin;
};

TEST_F(GameFlowTest, Code70PutsTheGameFlowInPlaceAndAsksForTheEpayCheck)
{
  AuthKey() = "abc";
  ASSERT_TRUE(Command(70));
  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"Game.OnEpayCheck", "3"}}));
}

TEST_F(GameFlowTest, StartOutcomesFollowTheGamesStatusOrItsEnd)
{
  struct Case {
    const char* mode;
    Event outcome;
  };
  const Case cases[] = {
      {"status 0", {"Game.OnRun"}},
      {"status 7", {"Game.OnStartError", "7"}},
      {"exit 3", {"Game.OnStartError", "3"}},
      {"segv", {"Game.OnStartError", "-1"}},
  };
  for (const Case& c : cases) {
    m_window.m_calls.clear();
    SetMode(c.mode);
    EXPECT_EQ(RunGame("hero<=>secret"), c.outcome) << c.mode;
    EXPECT_TRUE(FindEvent("Game.OnPreRun")) << c.mode;
    EXPECT_FALSE(Platform::ReadSharedStatus(StatusObject()).m_kind == Platform::SharedStatus::Kind::Read)
        << "the status is removed once read: " << c.mode;
  }
}

TEST_F(GameFlowTest, AMissingGameIsReportedAsNotStarted)
{
  fs::remove(m_bin + "KRgame.exe");
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(700, "hero<=>secret"));
  EXPECT_EQ(FindEvent("Game.OnStartError"), (Event{"Game.OnStartError", "-2"}));
  EXPECT_FALSE(FindEvent("Game.OnPreRun"));
}

TEST_F(GameFlowTest, AStatusLeftByAnEarlierStartIsNotTakenForThisOne)
{
  ASSERT_TRUE(Platform::WriteSharedStatus(StatusObject(), 0));
  SetMode("exit 3");
  EXPECT_EQ(RunGame("hero<=>secret"), (Event{"Game.OnStartError", "3"}));
}

TEST_F(GameFlowTest, KeyLoginAndPasswordReachTheGameThroughItsEnvironmentOnly)
{
  AuthKey() = "the key";
  m_params->m_globalCfgPath = m_tree / "Personal/Global.cfg";
  SetMode("status 0");
  ASSERT_EQ(RunGame("hero<=>pass<=>word"), (Event{"Game.OnRun"}));
  EXPECT_EQ(Arguments(), (std::vector<std::string>{}));
  EXPECT_EQ(Variable("KR_AUTHKEY"), "the key");
  EXPECT_EQ(Variable("a_login"), "hero");
  std::optional<std::u16string> password = Crypto::DecodePassword(Variable("a_password"), uint32_t(getpid()));
  ASSERT_TRUE(password) << Variable("a_password");
  EXPECT_EQ(*password, u"pass<=>word") << "split at the first separator";
  EXPECT_EQ(Variable("KR_GAME_STATUS_OBJECT"), StatusObject());
  EXPECT_EQ(m_params->m_launcherLogin, "hero");
  EXPECT_TRUE(Platform::IsPublishedGameRunning());
}

TEST_F(GameFlowTest, WithoutSeparatorTheGameGetsNoCredentials)
{
  ::setenv("a_login", "inherited", 1);
  SetMode("status 0");
  ASSERT_EQ(RunGame("hero-secret"), (Event{"Game.OnRun"}));
  ::unsetenv("a_login");
  EXPECT_EQ(Variable("a_login"), "<unset>");
  EXPECT_EQ(Variable("a_password"), "<unset>");
  EXPECT_EQ(m_params->m_launcherLogin, "");
}

TEST_F(GameFlowTest, TokenAndPlayDockDigitJoinTheCommandLine)
{
  if (Game::ReadMachineId().empty())
    GTEST_SKIP() << "no /etc/machine-id: no token can be made here";
  GlobalVar("gameLaunchKey").Set("k3y");
  DownloadFlags::ProgressiveDownload() = true;
  SetMode("status 0");
  const int64_t before = int64_t(std::time(nullptr));
  ASSERT_EQ(RunGame(""), (Event{"Game.OnRun"}));
  const std::vector<std::string> args = Arguments();
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "-launch");
  EXPECT_TRUE(Game::CheckLaunchToken(args[1], "k3y", Game::ReadMachineId(), before)) << args[1];
  EXPECT_EQ(args[2], "-playDock");
  EXPECT_EQ(args[3], "0") << "no PlayDock connection";
}

TEST_F(GameFlowTest, ASecondRunWhileTheStartIsWatchedDoesNothing)
{
  SetMode("status 0");
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(700, "hero<=>secret"));
  EXPECT_FALSE(Command(700, "hero<=>secret"));
  ASSERT_TRUE(WaitForEvent("Game.OnRun"));
  EXPECT_EQ(Starts().size(), 1u);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Game.OnEpayCheck", "Game.OnPreRun", "Game.OnRun"}));
}

TEST_F(GameFlowTest, EpayCopiesMissingFilesRunsTheUpdaterThenTellsReady)
{
  fs::create_directories(m_bin + "ePay_original");
  fs::create_directories(m_bin + "ePay");
  std::ofstream(m_bin + "ePay_original/autoupdate.exe") << "#!/bin/sh\necho \"$PWD $*\" > ran\n";
  fs::permissions(m_bin + "ePay_original/autoupdate.exe", fs::perms::owner_all);
  std::ofstream(m_bin + "ePay_original/autoupdate.xml") << "original";
  std::ofstream(m_bin + "ePay/autoupdate.xml") << "kept";
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(770));
  EXPECT_EQ(FindEvent("Game.OnReady"), (Event{"Game.OnReady", "0"}));
  std::string ran;
  for (int i = 0; i < 500 && ran.empty(); ++i) {
    Platform::RunMainLoopFor(10);
    std::ifstream(m_bin + "ePay/ran") >> ran;
  }
  std::ifstream file(m_bin + "ePay/ran");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), fs::canonical(m_bin + "ePay").string() + " autoupdate.xml 0 0\n");
  std::ifstream kept(m_bin + "ePay/autoupdate.xml");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "kept") << "nothing is overwritten";
}

TEST_F(GameFlowTest, FuturePatchesAreAskedForInFutureModeAndNeedARequestBeforeTheirDownload)
{
  PatchServerValues::FutureUpdateMode() = false;
  ASSERT_TRUE(Command(70));
  EXPECT_FALSE(Command(300)) << "no request ran";
  EXPECT_FALSE(Command(31)) << "no installed version to ask about";
  EXPECT_TRUE(PatchServerValues::FutureUpdateMode());
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Game.OnEpayCheck", "Global.OnFutureUpdateState"}));
  PatchServerValues::FutureUpdateMode() = false;
}

// The full-client download itself runs against a patch server in the repair tests; here, what the game flow does
// without one.
TEST_F(GameFlowTest, WithoutAFullClientDownloadItsInstallationFailsAndARepairDownloadIsRefused)
{
  m_params->m_launcherCfgPath.clear();  // no server named: the full-client request cannot start
  ASSERT_TRUE(Command(70));
  EXPECT_FALSE(Command(600)) << "no full-client request answered";
  EXPECT_FALSE(Command(4001));
  EXPECT_FALSE(Command(600));
  EXPECT_TRUE(Command(4002));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Game.OnEpayCheck", "Game.FullInstallationFailed"}));
}

}  // namespace
