// PlayDock's run (3700), download (3701) and install (3702) through SysPDState, with the fake PlayDock and
// installer as real processes and the installer served by nginx. The run and install rules count the ticks'
// milliseconds, so the tests tick the functors themselves instead of waiting.
#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/playdock/PlayDockInstall.h"
#include "launcher/playdock/SysPDState.h"
#include "platform/LocalSocket.h"
#include "platform/MainLoop.h"
#include "platform/RegistryStore.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/support/GameTree.h"
#include "tests/support/NginxServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {
namespace fs = std::filesystem;
using Event = std::vector<std::string>;

// The fake installer writes its DisplayIcon under this same key, so the two must stay equal.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PlayDockCorvid";

// The user's registry store lives in a folder of this test process, set before GLib reads it once.
const std::string& ConfigHome()
{
  // The static makes the folder and the variable once per process, however often this is called.
  static const std::string home = [] {
    std::string pattern = (fs::temp_directory_path() / "kr-syspd-XXXXXX").string();
    // mkdtemp fills in the X's inside `pattern` and returns a pointer into it, so the result is
    // copied before `pattern` goes away.
    std::string folder = ::mkdtemp(pattern.data());
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
  }();
  return home;
}

std::string ReadAll(const fs::path& path)
{
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Runs the main loop while it waits, so timers and downloads go on. Use it where progress is
// wanted, and WaitWithoutTicks where a test counts the milliseconds itself.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    Platform::RunMainLoopFor(10);
  return done();
}

// Waits without running the main loop, so that no timer ticks: the tests give the functors their time.
bool WaitWithoutTicks(const std::function<bool()>& done, int timeoutMs = 10000)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// True once every fake PlayDock started from `folder` has ended (a zombie has: nobody reaped it yet).
bool AllEnded(const std::string& folder)
{
  std::ifstream pids(folder + "fake-playdock.pid");
  // Stays false as long as no process id has been written, so a wait cannot succeed before the
  // fake has even started.
  bool any = false;
  for (pid_t pid; pids >> pid;) {
    any = true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    // An unreadable stat file means that the process is gone. Reading word by word works because
    // the fakes' program names contain no blank, so the state is the third word.
    if (stat >> pidText >> name >> state && state != "Z")
      return false;
  }
  return any;
}

TEST(PlayDockInstall, DisplayIconIsCutAtTheIconReference)
{
  // The path ends at the first comma or semicolon, blanks belong to it, and it is never longer
  // than 260 characters.
  EXPECT_EQ(SysPD::ExecutableOfDisplayIcon("/opt/PlayDock/PlayDock@Corvid.exe,0"), "/opt/PlayDock/PlayDock@Corvid.exe");
  EXPECT_EQ(SysPD::ExecutableOfDisplayIcon("/a b/p.exe;x"), "/a b/p.exe");
  EXPECT_EQ(SysPD::ExecutableOfDisplayIcon("/p.exe"), "/p.exe");
  EXPECT_EQ(SysPD::ExecutableOfDisplayIcon(std::string(300, 'x')).size(), 260u);
}

// Gives each test its own game tree with a copy of the fake as PlayDock, present on disk but not
// registered. Tests describe the fake's behaviour with SetMode and announce it with Register, send
// a command to m_state, move time on through RunFunctor, and compare what reached the page.
class SysPDTest : public testing::Test {
protected:
  SysPDTest()
  {
    Config::LinkKeyTable();
    // Has to come before the first access to the registry store.
    ConfigHome();
    // The store is shared by the tests of this process, so the entry an earlier test left is
    // blanked.
    Platform::RegistryStore::WriteString(kUninstallKey, "DisplayIcon", "");
    m_root = m_tree / "Kestrel Realms/";
    m_playDock = m_root + "PlayDock/PlayDock@Corvid.exe";
    fs::create_directories(m_root + "bin");
    fs::create_directories(m_root + "PlayDock");
    // The fake finds its mode, record and pid files through its own path, so this copy uses the
    // PlayDock folder and the installer's copy uses its own.
    fs::copy_file(KR_FAKE_PLAYDOCK, m_playDock);
    m_params->m_gameRoot = m_root;
    m_params->m_workDir = m_root + "bin/";
    m_params->m_globalCfgPath = m_root + "Global.cfg";
    Config::UserSettings().Load(m_params->m_globalCfgPath);
    // The variable is global, and a test that reached OnReady has set it to true.
    GlobalVar("use_playdock_start").Set(false);
    // Made last, when the paths and the settings are in place.
    m_state = MakeStrong<SysPDState>(&m_window, m_params);
  }
  ~SysPDTest() override
  {
    // The state goes first, so that nothing is watching or starting processes when the fakes are
    // killed. Without the kill a fake in lock or run mode would stay for up to a minute, 600 times
    // 100 ms.
    m_state = nullptr;
    for (const char* folder : {"PlayDock/", "-gup-/"}) {
      std::ifstream pids(m_root + folder + "fake-playdock.pid");
      for (pid_t pid; pids >> pid;)
        ::kill(pid, SIGKILL);
    }
  }

  void Register(const std::string& displayIcon)
  {
    Platform::RegistryStore::WriteString(kUninstallKey, "DisplayIcon", displayIcon);
  }
  void SetMode(const std::string& folder, const std::string& mode) { std::ofstream(fs::path(folder) / "fake-playdock.mode") << mode << "\n"; }
  // Valid after 3700 or 3702, when the child state is a run state. The tests ask for the functor
  // anew at each tick instead of keeping the reference, which belongs to the state.
  Running::RunFunctorBase& RunFunctor()
  {
    auto* run = dynamic_cast<SysPDRun::SysPDRunState*>(m_state->GetChild().Get());
    EXPECT_TRUE(run);
    return *run->GetFunctor();
  }
  // The arguments of each call to the page, with the event's name first.
  std::vector<Event> Events() const
  {
    std::vector<Event> events;
    for (const PageCall& call : m_window.m_calls)
      events.push_back(call.m_args);
    return events;
  }

  GameTree m_tree;
  std::string m_root;
  std::string m_playDock;
  FakeMainWindow m_window;
  Strong<AppParams> m_params = MakeStrong<AppParams>();
  // Declared after the window and the parameters it uses, so it is also destroyed before them.
  Strong<SysPDState> m_state;
};

TEST_F(SysPDTest, WithoutAnInstalledPlayDockTheRunReportsCode2)
{
  ASSERT_TRUE(m_state->OnCommand(3700, " "));
  // The first tick already reports the missing PlayDock; the twenty seconds apply to one that was
  // started.
  RunFunctor().Tick(100);
  EXPECT_EQ(Events(), (std::vector<Event>{{"SysPDRun.OnStart"}, {"SysPDRun.OnStartStateError", "2"}}));
}

TEST_F(SysPDTest, ARunningPlayDockIsReadyOnlyAfterASecondAndTakesOverLaterStarts)
{
  // ExtInstanceName and DebugMode are part of the instance lock's name, here "-eu" and "Dbg2". The
  // fake takes exactly that lock, so PlayDock counts as running just when the name is built right.
  std::ofstream(m_root + "PlayDock/PlayDock@Corvid.ini") << "[ExtCfg]\nExtInstanceName=eu\nDebugMode=2\n";
  fs::create_directories(m_root + "bin/PlayDockLight");
  // This GameId is the 7.12 of the link that PlayDock is started with.
  std::ofstream(m_root + "bin/PlayDockLight/PlayDock@Corvid.ini") << "[WS]\nGameId=7.12\n";
  SetMode(m_root + "PlayDock", "lock PlayDockCorvid-euDbg2");
  Register(m_playDock + ",0");
  ASSERT_TRUE(m_state->OnCommand(3700, " "));
  // The lock must be held before the first tick, and waiting this way adds no milliseconds to the
  // count.
  ASSERT_TRUE(WaitWithoutTicks([] { return Platform::IsNamedLockHeld("PlayDockCorvid-euDbg2"); }));
  // 600 ms are not enough; the 400 that follow make the full 1000.
  RunFunctor().Tick(600);
  EXPECT_EQ(Events(), (std::vector<Event>{{"SysPDRun.OnStart"}}));
  RunFunctor().Tick(400);
  EXPECT_EQ(Events(), (std::vector<Event>{{"SysPDRun.OnStart"}, {"SysPDRun.OnReady"}}));
  // Being ready also switches later starts to PlayDock, and the setting is saved to Global.cfg at
  // once.
  EXPECT_TRUE(GlobalVar("use_playdock_start").GetBool());
  EXPECT_NE(ReadAll(m_root + "Global.cfg").find("use_playdock_start"), std::string::npos);
  const std::string root = fs::canonical(m_root).string();
  // Slash and blank are escaped in the link: "/a b" becomes "%2fa%20b".
  std::string escaped;
  for (char c : root)
    escaped += c == '/' ? std::string("%2f") : c == ' ' ? std::string("%20") : std::string(1, c);
  // The fake appends a line per start, so a single line also proves a single start.
  EXPECT_EQ(ReadAll(m_root + "PlayDock/fake-playdock.record"), "corvidgames://show/7.12/clientpath=" + escaped + "\n");
}

TEST_F(SysPDTest, APlayDockThatNeverRunsTimesOutAfterTwentySeconds)
{
  SetMode(m_root + "PlayDock", "exit");
  Register(m_playDock);
  ASSERT_TRUE(m_state->OnCommand(3700, " "));
  // Once the fake has ended, the ticks can find no running PlayDock. 19999 ms then leave just the
  // start event, and one more reaches 20000.
  ASSERT_TRUE(WaitWithoutTicks([&] { return AllEnded(m_root + "PlayDock/"); }));
  RunFunctor().Tick(19999);
  EXPECT_EQ(Events().size(), 1u);
  RunFunctor().Tick(1);
  EXPECT_EQ(Events().back(), (Event{"SysPDRun.OnStartStateError", "3"}));
  EXPECT_FALSE(GlobalVar("use_playdock_start").GetBool());
}

TEST_F(SysPDTest, TheStartUpRunsPlayDockInsteadWhenItIsInstalled)
{
  // Nothing is registered yet, although the program lies in its folder.
  EXPECT_FALSE(SysPDRun::StartPlayDockInstead(m_params));
  SetMode(m_root + "PlayDock", "lock PlayDockCorvid");
  Register(m_playDock + ",0");
  EXPECT_TRUE(SysPDRun::StartPlayDockInstead(m_params));
  // Without an ini file the lock has its plain name, with no suffix.
  EXPECT_TRUE(WaitFor([] { return Platform::IsNamedLockHeld("PlayDockCorvid"); }));
}

TEST_F(SysPDTest, InstallWithoutADownloadFails)
{
  // No 3701 came before, so the command itself is refused. After a failed download 3702 is
  // accepted and ends in OnStartStateError instead.
  EXPECT_FALSE(m_state->OnCommand(3702, " "));
}

// Adds a local nginx that serves m_served, which stays empty until Serve is called. m_served is
// declared before m_nginx because the server is given its path.
class SysPDDownloadTest : public SysPDTest {
protected:
  SysPDDownloadTest()
  {
    // The state exists already, so the address has to be set before the test sends 3701.
    GlobalVar("sysPdDownloadServer").Set("127.0.0.1:" + std::to_string(m_nginx.Port()));
    m_params->m_hostTimeout = 10000;
  }
  std::string Installer() const { return SysPDState::InstallerPath(*m_params); }
  // The fake installer on the server, with the publisher's signature beside it.
  void Serve()
  {
    // copy_file fails when the target exists, so a test that serves again removes the old files
    // first.
    fs::copy_file(KR_FAKE_PLAYDOCK, m_served / "NKestrelLoader.exe");
    std::vector<uint8_t> signature;
    // A failed ASSERT leaves just this function, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(DevKey()->Sign(ReadBytes(m_served / "NKestrelLoader.exe"), signature));
    WriteBytes(m_served / "NKestrelLoader.exe.sig", signature);
  }
  bool WaitForComplete()
  {
    // Looks at the last event, so any number of progress events may come before it.
    return WaitFor([&] { return !Events().empty() && Events().back() == Event{"SysPDDownload.OnComplete"}; });
  }

  TempFolder m_served;
  TestSupport::NginxServer m_nginx{m_served.Path()};
};

TEST_F(SysPDDownloadTest, TheInstallerComesFromTheServerRunsAndRegistersPlayDock)
{
  ASSERT_TRUE(m_nginx.IsReady());
  ASSERT_NO_FATAL_FAILURE(Serve());
  ASSERT_TRUE(m_state->OnCommand(3701, " "));
  ASSERT_TRUE(WaitForComplete()) << Events().size();
  EXPECT_EQ(Events().front(), (Event{"SysPDDownload.OnStart"}));
  EXPECT_EQ(ReadAll(Installer()), ReadAll(KR_FAKE_PLAYDOCK));
  // Pins the path that Installer() otherwise takes from the code under test.
  EXPECT_EQ(Installer(), m_root + "bin/../-gup-/NKestrelLoader.exe");
  // Nobody but the user can change what was checked before it runs.
  EXPECT_EQ(fs::status(Installer()).permissions(), fs::perms(0500));
  EXPECT_EQ(fs::status(m_root + "-gup-").permissions(), fs::perms(0700));

  // Written now because the download made the folder. The installer will register m_playDock with
  // ",0" added.
  SetMode(m_root + "-gup-", "install " + m_playDock);
  m_window.m_calls.clear();
  ASSERT_TRUE(m_state->OnCommand(3702, " "));
  // When the installer has ended, its registration is done, so the ticks alone decide: 999 ms are
  // too few and 1000 are enough.
  ASSERT_TRUE(WaitWithoutTicks([&] { return AllEnded(m_root + "-gup-/"); }));
  RunFunctor().Tick(999);
  EXPECT_EQ(Events(), (std::vector<Event>{{"SysPDInstall.OnStart"}}));
  RunFunctor().Tick(1);
  EXPECT_EQ(Events().back(), (Event{"SysPDInstall.OnReady"}));
  EXPECT_EQ(ReadAll(m_root + "-gup-/fake-playdock.record"), "-skipinstalldialogs\n");
  EXPECT_TRUE(GlobalVar("use_playdock_start").GetBool());
}

TEST_F(SysPDDownloadTest, AnInstallerThatRegistersNothingTimesOutAfter45Seconds)
{
  ASSERT_NO_FATAL_FAILURE(Serve());
  ASSERT_TRUE(m_state->OnCommand(3701, " "));
  ASSERT_TRUE(WaitForComplete());
  SetMode(m_root + "-gup-", "install-nothing");
  m_window.m_calls.clear();
  ASSERT_TRUE(m_state->OnCommand(3702, " "));
  ASSERT_TRUE(WaitWithoutTicks([&] { return AllEnded(m_root + "-gup-/"); }));
  // 44 times 1000 and 999 make 44999 ms, one short of the limit.
  for (int i = 0; i < 44; ++i)
    RunFunctor().Tick(1000);
  RunFunctor().Tick(999);
  EXPECT_EQ(Events(), (std::vector<Event>{{"SysPDInstall.OnStart"}}));
  RunFunctor().Tick(1);
  EXPECT_EQ(Events().back(), (Event{"SysPDInstall.OnStartStateError", "3"}));
}

TEST_F(SysPDDownloadTest, AMissingInstallerIsALogicErrorAndLeavesNoFile)
{
  ASSERT_TRUE(m_state->OnCommand(3701, " "));
  // At least two events: the start and then the result.
  ASSERT_TRUE(WaitFor([&] { return Events().size() >= 2; }));
  EXPECT_EQ(Events().back(), (Event{"SysPDDownload.OnLogicError", "-4"}));
  EXPECT_FALSE(fs::exists(Installer()));
}

TEST_F(SysPDDownloadTest, AnInstallerWhoseSignatureDoesNotVerifyIsALogicErrorAndNeverRuns)
{
  // `spoil` runs after Serve and damages the signed pair in one way. The code tells the outcomes
  // apart: -3 when the signature does not match, -4 when a file is missing on the server.
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& served);
    const char* code;
  };
  const Case cases[] = {
      {"changed after signing",
       [](const fs::path& served) { std::ofstream(served / "NKestrelLoader.exe", std::ios::app) << "x"; }, "-3"},
      {"signature of another file",
       [](const fs::path& served) { WriteBytes(served / "NKestrelLoader.exe.sig", std::string(256, 'x')); }, "-3"},
      {"no signature", [](const fs::path& served) { fs::remove(served / "NKestrelLoader.exe.sig"); }, "-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_served / "NKestrelLoader.exe");
    fs::remove(m_served / "NKestrelLoader.exe.sig");
    ASSERT_NO_FATAL_FAILURE(Serve());
    c.spoil(m_served.Path());
    m_window.m_calls.clear();
    ASSERT_TRUE(m_state->OnCommand(3701, " "));
    // Passes over the start and any progress, so the event left is the result.
    ASSERT_TRUE(WaitFor([&] { return !Events().empty() && Events().back()[0] != "Downloader.OnProgress" &&
                                     Events().back()[0] != "SysPDDownload.OnStart"; }));
    EXPECT_EQ(Events().back(), (Event{"SysPDDownload.OnLogicError", c.code}));
    EXPECT_FALSE(fs::exists(Installer()));
    EXPECT_FALSE(fs::exists(Installer() + ".sig"));

    // The page cannot make it run either: the install finds no installer.
    SetMode(m_root + "-gup-", "install " + m_playDock);
    m_window.m_calls.clear();
    ASSERT_TRUE(m_state->OnCommand(3702, " "));
    RunFunctor().Tick(1000);
    EXPECT_EQ(Events().back(), (Event{"SysPDInstall.OnStartStateError", "2"}));
    // The fake writes its record before anything else, so a missing record means that it never
    // ran.
    EXPECT_FALSE(fs::exists(m_root + "-gup-/fake-playdock.record"));
  }
}

TEST_F(SysPDDownloadTest, AFolderOfAnotherUserIsNotDownloadedInto)
{
  // Its owner could replace the installer between its check and its run.
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a folder to another user";
  ASSERT_NO_FATAL_FAILURE(Serve());
  const std::string folder = m_root + "-gup-";
  fs::create_directories(folder);
  // 65534 stands for any user other than root, who runs the test.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(m_state->OnCommand(3701, " "));
  ASSERT_TRUE(WaitFor([&] { return !Events().empty() && Events().back()[0] != "SysPDDownload.OnStart"; }));
  // Reported as missing access rights and not as a logic error of the download.
  EXPECT_EQ(Events().back(), (Event{"Launcher.OnAccessRightsError"}));
  EXPECT_FALSE(fs::exists(Installer()));
}

TEST_F(SysPDDownloadTest, AnInstallerReplacedAfterItsCheckIsDeletedInsteadOfRun)
{
  ASSERT_NO_FATAL_FAILURE(Serve());
  ASSERT_TRUE(m_state->OnCommand(3701, " "));
  ASSERT_TRUE(WaitForComplete());
  // The checked installer is replaced by a new file, since it is read-only itself and copy_file
  // does not overwrite.
  fs::remove(Installer());
  fs::copy_file(KR_FAKE_PLAYDOCK, Installer());
  std::ofstream(Installer(), std::ios::app) << "x";
  SetMode(m_root + "-gup-", "install " + m_playDock);
  m_window.m_calls.clear();
  ASSERT_TRUE(m_state->OnCommand(3702, " "));
  RunFunctor().Tick(1000);
  // The same code as for an installer that is not there. The changed file is also removed, so a
  // later 3702 cannot find it.
  EXPECT_EQ(Events().back(), (Event{"SysPDInstall.OnStartStateError", "2"}));
  EXPECT_FALSE(fs::exists(Installer()));
  EXPECT_FALSE(fs::exists(m_root + "-gup-/fake-playdock.record"));
}

}  // namespace
