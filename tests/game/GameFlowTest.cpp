// The game flow as the page drives it (70, then 700, 770): the fake "KRgame.exe" in the tree's bin folder is
// started for real, and its start is watched through its status object on the flow's timer.
#include "config/ConfigKeys.h"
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
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {
namespace fs = std::filesystem;

using Event = std::vector<std::string>;

// Each test gets its own tree with a copy of the fake game. Tests steer the game through its mode
// file and learn what it was given from its record file, so both must stay in the folder it runs
// in.
class GameFlowTest : public LauncherFlowTest {
protected:
  GameFlowTest()
  {
    m_bin = m_tree / "bin/";
    fs::create_directories(m_bin);
    fs::copy_file(KR_FAKE_GAME, m_bin + "KRgame.exe");
    m_params->m_workDir = m_bin;
    // These values belong to the process and not to the fixture, so what an earlier test left in
    // them would change this test's arguments, environment or events.
    AuthKey().clear();
    GlobalVar("gameLaunchKey").Set("");
    DownloadFlags::ProgressiveDownload() = false;
  }
  ~GameFlowTest() override
  {
    // A game in "status" mode runs on for up to a minute after its test. The record is the only
    // place its process id is known from, so this must happen while the tree still exists.
    for (pid_t pid : StartedGames())
      ::kill(pid, SIGKILL);
    // A start that ended before its status was read may leave its object behind. Shared memory
    // outlives the processes using it, so the recorded names are removed here.
    for (size_t start = 0; start < Starts().size(); ++start)
      Platform::RemoveSharedStatus(Variable("KR_GAME_STATUS_OBJECT", start));
    ::unsetenv("PKEXEC_UID");
  }

  // The stream is a temporary: it is closed at the end of the statement, so the mode is on disk
  // before a game is started.
  void SetMode(const std::string& mode) { std::ofstream(m_bin + "fake-game.mode") << mode << "\n"; }
  // The part of the status object's name that every start of this user and installation shares.
  std::string StatusPrefix() const { return Game::GameStatusObjectName(m_tree.Root(), geteuid()); }

  // The record lines of every start, in order: one vector of lines per start.
  std::vector<std::vector<std::string>> Starts() const
  {
    std::vector<std::vector<std::string>> starts;
    std::ifstream record(m_bin + "fake-game.record");
    std::vector<std::string> current;
    for (std::string line; std::getline(record, line);) {
      // A start counts once its "end" line is there. Lines of a game still writing its record are
      // dropped, so callers don't see half a start.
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
    // The first line of a start is "pid <pid>", and the number begins after those 4 characters.
    for (const auto& start : Starts())
      pids.push_back(pid_t(std::stoi(start.at(0).substr(4))));
    return pids;
  }
  std::vector<std::string> Arguments(size_t start = 0) const
  {
    std::vector<std::string> args;
    // The local copy keeps the lines alive during the loop; calling Starts() inside the loop's
    // head would leave it walking a destroyed vector. A start that was not recorded makes at()
    // throw, which fails the test.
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
    // The outcome comes from the flow's timer, which fires only while the main loop is run, so
    // waiting means pumping. The limit of ten seconds turns a start that is never decided into a
    // failed comparison with "<nothing>".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!FindEvent("Game.OnRun") && !FindEvent("Game.OnStartError") && std::chrono::steady_clock::now() < deadline)
      Platform::RunMainLoopFor(10);
    if (std::optional<Event> run = FindEvent("Game.OnRun"))
      return *run;
    return FindEvent("Game.OnStartError").value_or(Event{"<nothing>"});
  }

  // The game's folder becomes `player`'s, the way up to it open to everybody: the player's installation.
  void GiveTheGameFolderTo(uid_t player)
  {
    // Climbs from the bin folder to the root, where a path is its own parent and the loop ends.
    // Passage rights are added on each level, because one closed parent is enough to keep the
    // player from the game.
    for (fs::path folder = m_bin; folder != folder.parent_path(); folder = folder.parent_path())
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                      fs::perm_options::add);
    ASSERT_EQ(chown(m_bin.c_str(), player, player), 0);
  }

  static constexpr uid_t kPlayer = TestSupport::kOtherUser;
  std::string m_bin;
};

TEST_F(GameFlowTest, Code70PutsTheGameFlowInPlaceAndAsksForTheEpayCheck)
{
  AuthKey() = "abc";
  ASSERT_TRUE(Command(70));
  // The complete list is compared, so code 70 may send the page nothing besides this event.
  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"Game.OnEpayCheck", "3"}}));
}

TEST_F(GameFlowTest, StartOutcomesFollowTheGamesStatusOrItsEnd)
{
  struct Case {
    const char* mode;
    Event outcome;
  };
  // The first two cases are told through the status object, the last two through the end of the
  // process. A status of 0 means running; 7 is passed on as it is, and the crash becomes -1.
  const Case cases[] = {
      {"status 0", {"Game.OnRun"}},
      {"status 7", {"Game.OnStartError", "7"}},
      {"exit 3", {"Game.OnStartError", "3"}},
      {"segv", {"Game.OnStartError", "-1"}},
  };
  for (const Case& c : cases) {
    // Without this, the outcome of the case before would end RunGame's wait at once and be taken
    // for this one's.
    m_window.m_calls.clear();
    SetMode(c.mode);
    EXPECT_EQ(RunGame("hero<=>secret"), c.outcome) << c.mode;
    EXPECT_TRUE(FindEvent("Game.OnPreRun")) << c.mode;
    // The record is appended to by each case, so the start just made is the last one.
    const std::string object = Variable("KR_GAME_STATUS_OBJECT", Starts().size() - 1);
    EXPECT_EQ(Platform::ReadSharedStatus(object, geteuid()).m_kind, Platform::SharedStatus::Kind::Missing)
        << "the status is removed once read: " << c.mode;
  }
  // Each start has an object of its own, under a name nobody could know beforehand.
  std::set<std::string> names;
  for (size_t start = 0; start < Starts().size(); ++start) {
    const std::string name = Variable("KR_GAME_STATUS_OBJECT", start);
    EXPECT_EQ(name.rfind(StatusPrefix() + ".", 0), 0u) << name;
    // The 17 characters after the shared part are the dot and a part of 16 characters that belongs
    // to this start.
    EXPECT_EQ(name.size(), StatusPrefix().size() + 17) << name;
    names.insert(name);
  }
  // A set drops duplicates, so four names for four cases means that no two starts shared an
  // object.
  EXPECT_EQ(names.size(), std::size(cases));
}

TEST_F(GameFlowTest, AMissingGameIsReportedAsNotStarted)
{
  fs::remove(m_bin + "KRgame.exe");
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(700, "hero<=>secret"));
  // No main loop is run before this check: a game that cannot be started is reported within
  // command 700, which still counts as handled.
  EXPECT_EQ(FindEvent("Game.OnStartError"), (Event{"Game.OnStartError", "-2"}));
  EXPECT_FALSE(FindEvent("Game.OnPreRun"));
}

TEST_F(GameFlowTest, AStatusMadeBeforeTheStartIsNotTakenForThisOne)
{
  // The launcher runs as an ordinary user here (root could remove anybody's object). Under the name the status
  // object had before each start got a part of its own: one left by an earlier start, and one another user
  // made first (which the user cannot remove, and which used to turn every start into -2).
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  // The flow runs as the player below, who must be able to reach the game and let it write its
  // record.
  GiveTheGameFolderTo(kPlayer);
  const std::string oldName = Game::GameStatusObjectName(m_tree.Root(), kPlayer);
  struct Case {
    const char* what;
    uid_t owner;
    int32_t status;
  };
  // The old objects hold 0 and 9 while the game reports 4, so an outcome read from the wrong
  // object shows by its number.
  const Case cases[] = {{"an earlier start's", kPlayer, 0}, {"another user's", 1, 0}, {"another user's", 1, 9}};
  for (const Case& c : cases) {
    m_window.m_calls.clear();
    ASSERT_TRUE(Platform::WriteSharedStatus(oldName, c.status));
    // On Linux a shared memory object is a file in /dev/shm, so its owner can be changed there.
    // Root makes it first and then gives it away.
    ASSERT_EQ(chown(("/dev/shm" + oldName).c_str(), c.owner, c.owner), 0);
    SetMode("status 4");
    // Only the effective user changes. The real user stays root, which is what lets the line after
    // the run switch back.
    ASSERT_EQ(seteuid(kPlayer), 0);
    const Event outcome = RunGame("hero<=>secret");
    // Root is needed again before the object is removed, as the player could not remove another
    // user's.
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(outcome, (Event{"Game.OnStartError", "4"})) << c.what;
    Platform::RemoveSharedStatus(oldName);
  }
}

TEST_F(GameFlowTest, AnElevatedLauncherStartsTheGameAsThePlayerWhoAskedForIt)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  GiveTheGameFolderTo(kPlayer);
  // The player's settings folder: the settings the start saves (the login) stay the player's.
  const fs::path personal = m_tree / "Personal";
  fs::create_directories(personal);
  ASSERT_EQ(chown(personal.c_str(), kPlayer, kPlayer), 0);
  // The settings are process-wide; loading them from the player's folder makes the login saved by
  // this start land there, where its owner is checked below.
  Config::UserSettings().Load((personal / "Global.cfg").string());
  ::setenv("PKEXEC_UID", std::to_string(kPlayer).c_str(), 1);
  SetMode("status 0");
  ASSERT_EQ(RunGame("hero<=>secret"), (Event{"Game.OnRun"})) << "the status object was the player's to write";
  ASSERT_EQ(Starts().size(), 1u);
  // The second recorded line is the user the game really ran as.
  EXPECT_EQ(Starts()[0].at(1), "uid " + std::to_string(kPlayer)) << "never root";
  struct stat settings {};
  ASSERT_EQ(stat((personal / "Global.cfg").c_str(), &settings), 0);
  // The test runs as root, so a file written without taking on the player's identity would belong
  // to user 0.
  EXPECT_EQ(settings.st_uid, kPlayer);
  EXPECT_EQ(Variable("KR_GAME_STATUS_OBJECT").rfind(Game::GameStatusObjectName(m_tree.Root(), kPlayer) + ".", 0), 0u);
}

TEST_F(GameFlowTest, KeyLoginAndPasswordReachTheGameThroughItsEnvironmentOnly)
{
  AuthKey() = "the key";
  m_params->m_globalCfgPath = m_tree / "Personal/Global.cfg";
  SetMode("status 0");
  ASSERT_EQ(RunGame("hero<=>pass<=>word"), (Event{"Game.OnRun"}));
  // An exact empty list: neither the key nor the login or password may show up in the process's
  // arguments, which other users can usually read.
  EXPECT_EQ(Arguments(), (std::vector<std::string>{}));
  EXPECT_EQ(Variable("KR_AUTHKEY"), "the key");
  EXPECT_EQ(Variable("a_login"), "hero");
  // The launcher runs inside this test process, so its own process id is the one the password was
  // encoded with.
  std::optional<std::u16string> password = Crypto::DecodePassword(Variable("a_password"), uint32_t(getpid()));
  ASSERT_TRUE(password) << Variable("a_password");
  EXPECT_EQ(*password, u"pass<=>word") << "split at the first separator";
  EXPECT_EQ(Variable("KR_GAME_STATUS_OBJECT").rfind(StatusPrefix() + ".", 0), 0u);
  EXPECT_EQ(m_params->m_launcherLogin, "hero");
  EXPECT_TRUE(Platform::IsPublishedGameRunning());
}

TEST_F(GameFlowTest, WithoutSeparatorTheGameGetsNoCredentials)
{
  ::setenv("a_login", "inherited", 1);
  SetMode("status 0");
  ASSERT_EQ(RunGame("hero-secret"), (Event{"Game.OnRun"}));
  ::unsetenv("a_login");
  // The login inherited from the test's environment must be taken out, since this start has none
  // of its own to replace it.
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
  // Read before the start, so the token handed to the game was made in this second or later.
  const int64_t before = int64_t(std::time(nullptr));
  ASSERT_EQ(RunGame(""), (Event{"Game.OnRun"}));
  const std::vector<std::string> args = Arguments();
  // Stops the test here if the count is wrong, as the checks below index into the list.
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
  // The main loop has not run since the first 700, so that start is still undecided and the second
  // must be refused.
  EXPECT_FALSE(Command(700, "hero<=>secret"));
  ASSERT_TRUE(WaitForEvent("Game.OnRun"));
  EXPECT_EQ(Starts().size(), 1u);
  // One "Game.OnPreRun" in the complete list shows that the refused command told the page nothing.
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Game.OnEpayCheck", "Game.OnPreRun", "Game.OnRun"}));
}

TEST_F(GameFlowTest, EpayCopiesMissingFilesRunsTheUpdaterThenTellsReady)
{
  fs::create_directories(m_bin + "ePay_original");
  fs::create_directories(m_bin + "ePay");
  // The script stands in for the updater and writes down its working folder and arguments. It lies
  // only in "ePay_original", so it can run in "ePay" only after having been copied.
  std::ofstream(m_bin + "ePay_original/autoupdate.exe") << "#!/bin/sh\necho \"$PWD $*\" > ran\n";
  fs::permissions(m_bin + "ePay_original/autoupdate.exe", fs::perms::owner_all);
  std::ofstream(m_bin + "ePay_original/autoupdate.xml") << "original";
  // This file exists on both sides with different text, which shows whether copying replaces what
  // is already there.
  std::ofstream(m_bin + "ePay/autoupdate.xml") << "kept";
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(770));
  EXPECT_EQ(FindEvent("Game.OnReady"), (Event{"Game.OnReady", "0"}));
  std::string ran;
  // The updater runs beside the launcher, so its file may be missing or still empty. Either leaves
  // the word empty and the loop goes on, for 500 rounds of 10 ms, about five seconds.
  for (int i = 0; i < 500 && ran.empty(); ++i) {
    Platform::RunMainLoopFor(10);
    std::ifstream(m_bin + "ePay/ran") >> ran;
  }
  // The loop above read a single word; the file is opened anew to compare the whole line, blanks
  // and line end included.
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
  // The mode is process-wide, so it is set to a known value before the test and put back after it.
  PatchServerValues::FutureUpdateMode() = false;
  ASSERT_TRUE(Command(70));
  EXPECT_FALSE(Command(300)) << "no request ran";
  EXPECT_FALSE(Command(31)) << "no installed version to ask about";
  // The mode is switched on although the command itself failed for want of an installed version.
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
  // Of the four commands, 4002 is the only one accepted here. The list below then holds a single
  // failure event for all of them.
  EXPECT_TRUE(Command(4002));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Game.OnEpayCheck", "Game.FullInstallationFailed"}));
}

}  // namespace
