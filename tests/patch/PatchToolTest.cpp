// The patch tool DudeVuvodud.exe as the launcher runs it: a command file in the game's Patches/ folder,
// patches and version files beside it, the launcher started again afterwards; killed at every point of an
// application, the installation is either the old version whole or finished by the next run.
#include "documents/MultiPatch.h"
#include "patch/Journal.h"
#include "patch/PatchFormat.h"
#include "patch/PatchMaker.h"
#include "platform/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/patch/ReleaseChainTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ToolOutcome {
  int m_exitCode = -1;  // -1 when ended by a signal
  int m_signal = 0;
  std::string m_err;
};

// Runs the tool on `display` (none: its progress goes to standard error), with KR_PATCH_KILL_AT set to
// `killAt` and the authorisation key KR_AUTHKEY to `authKey` when not empty.
ToolOutcome RunTool(const std::vector<std::string>& args, const std::string& killAt = {},
                    const std::string& display = {}, const std::string& authKey = {})
{
  TempFolder folder;
  const std::string errFile = (folder / "stderr").string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::unsetenv("WAYLAND_DISPLAY");
    if (display.empty())
      ::unsetenv("DISPLAY");
    else
      ::setenv("DISPLAY", display.c_str(), 1);
    if (!killAt.empty())
      ::setenv("KR_PATCH_KILL_AT", killAt.c_str(), 1);
    if (!authKey.empty())
      ::setenv("KR_AUTHKEY", authKey.c_str(), 1);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(PATCHTOOL_PATH)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolOutcome outcome;
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status))
    outcome.m_exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    outcome.m_signal = WTERMSIG(status);
  outcome.m_err = ReadWholeFile(errFile);
  return outcome;
}

class PatchToolTest : public ReleaseChainTest {
protected:
  // Installs `release` with the stand-in launcher, and downloads the patches from it to `to` into
  // Patches/ as the launcher does, with "patching.cmd" listing them.
  void Install(int release, int to)
  {
    CopyTree(Release(release).Root(), m_game.Root());
    // The launcher is not what these tests are about: a script records that it was started and how.
    m_game.Write("bin/Launcher.exe",
                 "#!/bin/sh\nprintf 'args:%s key:%s\\n' \"$*\" \"${KR_AUTHKEY-<unset>}\" > ../Personal/launcher-started\n");
    fs::permissions(m_game / "bin/Launcher.exe", fs::perms::owner_all);
    MultiPatch command;
    for (int from = release; from < to; ++from) {
      const std::string folder = "Patches/" + ReleaseVersion(from + 1) + "/";
      fs::create_directories(m_game / folder);
      fs::copy_file(PatchPath(from), m_game / (folder + PatchName(from)));
      fs::copy_file(Release(from + 1) / GameTree::kVersionFile, m_game / (folder + "game.version"));
      command.m_patches.push_back({ReleaseVersion(from + 1), "../" + folder + "game.version",
                                   {"../" + folder + PatchName(from)}});
    }
    ASSERT_TRUE(command.WriteFile(CommandFile()));
  }
  std::string CommandFile() const { return m_game / "Patches/patching.cmd"; }

  // The installation is `release` exactly and passes the full check; the stand-in launcher is set aside.
  void ExpectRelease(int release)
  {
    fs::remove(m_game / "bin/Launcher.exe");
    ReleaseChainTest::ExpectRelease(m_game.Root(), release);
  }

  // The arguments and the key the stand-in launcher was started with; fails when it was not started.
  std::string LauncherArguments()
  {
    const fs::path marker = m_game / "Personal/launcher-started";
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker)) << "the launcher was not started";
    return ReadWholeFile(marker);
  }

  GameTree m_game;
};


TEST(PatchToolVersionTest, AnswersTheSyncNumber)
{
  EXPECT_EQ(RunTool({"-version"}).m_exitCode, Patch::kToolSyncNumber);
  EXPECT_EQ(RunTool({"/version"}).m_exitCode, Patch::kToolSyncNumber);
  EXPECT_EQ(RunTool({}).m_exitCode, 2);
}

TEST_F(PatchToolTest, AppliesEveryEntryAndStartsTheLauncherWithTheKeyInItsEnvironment)
{
  Install(1, 3);
  const ToolOutcome outcome = RunTool({CommandFile()}, {}, {}, "secret-key");
  ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
  EXPECT_NE(outcome.m_err.find("version 1.0.3"), std::string::npos) << outcome.m_err;
  EXPECT_EQ(LauncherArguments(), "args: key:secret-key\n");
  EXPECT_TRUE(fs::exists(m_game / "Personal/Logs/patching.log"));
  ExpectRelease(3);
}

// An X server of the test's own, ended with the object; no display when Xvfb cannot start.
class Xvfb {
public:
  Xvfb()
  {
    int fds[2];
    if (::pipe(fds) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(fds[0]);
    if (!number.empty())
      m_display = ":" + number;
  }
  ~Xvfb()
  {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Display() const { return m_display; }

private:
  pid_t m_pid = -1;
  std::string m_display;
};

// Started by a launcher (a program named "Launcher.exe": here a copy of the shell) that takes a while to
// close, the tool waits for it before it begins: its log does not appear while the launcher still runs.
TEST_F(PatchToolTest, WaitsForTheLauncherThatHandedOffToClose)
{
  Install(1, 2);
  TempFolder folder;
  const std::string launcher = (folder / "Launcher.exe").string();
  fs::copy_file("/bin/bash", launcher);
  const std::string seen = (folder / "seen").string();
  const std::string log = m_game / "Personal/Logs/patching.log";
  const TestSupport::ProcessOutcome handedOff = TestSupport::RunProcess(
      {launcher, "-c",
       "\"$0\" \"$1\" -nolaunch 2>/dev/null & echo $! > \"$2.pid\"\n"
       "for i in $(seq 30); do [ -e \"$3\" ] && break; sleep 0.1; done\n"
       "if [ -e \"$3\" ]; then echo began > \"$2\"; else echo waited > \"$2\"; fi",
       PATCHTOOL_PATH, CommandFile(), seen, log});
  ASSERT_EQ(handedOff.m_exitCode, 0) << handedOff.m_err;
  const pid_t tool = pid_t(std::stoi(ReadWholeFile(seen + ".pid")));
  ASSERT_TRUE(Platform::WaitForProcessExit(tool, 60000));

  EXPECT_EQ(ReadWholeFile(seen), "waited\n");
  ExpectRelease(2);
}

// With a display the progress shows in a window, which closes by itself when the update succeeded.
TEST_F(PatchToolTest, ShowsItsWindowOnADisplayAndClosesItAfterSuccess)
{
  Xvfb xvfb;
  if (xvfb.Display().empty())
    GTEST_SKIP() << "no Xvfb here";
  Install(1, 2);
  const ToolOutcome outcome = RunTool({CommandFile(), "-nolaunch"}, {}, xvfb.Display());
  ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
  EXPECT_EQ(outcome.m_err.find("DudeVuvodud: update"), std::string::npos) << "progress went to the window";
  ExpectRelease(2);
}

TEST_F(PatchToolTest, ReadsTheOlderTextFormOfTheCommandFile)
{
  Install(1, 2);
  const std::string folder = "../Patches/" + ReleaseVersion(2) + "/";
  WriteBytes(CommandFile(), "  \"" + folder + PatchName(1) + "\" \"" + folder + "game.version\"");
  const ToolOutcome outcome = RunTool({CommandFile(), "-nolaunch"});
  ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
  EXPECT_FALSE(fs::exists(m_game / "Personal/launcher-started"));
  ExpectRelease(2);
}

TEST_F(PatchToolTest, AFailedUpdateSaysWhyAndKeepsTheLastVersionApplied)
{
  Install(1, 3);
  // The second patch is damaged: the first entry is applied, the second refused.
  const fs::path second = m_game / ("Patches/" + ReleaseVersion(3) + "/" + PatchName(2));
  std::vector<uint8_t> bytes = ReadBytes(second);
  bytes.resize(bytes.size() / 2);
  WriteBytes(second, bytes);
  // A caller of the older form gives the key on the command line; the tool hands it on in the environment.
  const ToolOutcome outcome = RunTool({CommandFile(), "/authkey", "outside-key"});
  EXPECT_EQ(outcome.m_exitCode, 1);
  EXPECT_NE(outcome.m_err.find("error:"), std::string::npos) << outcome.m_err;
  EXPECT_NE(outcome.m_err.find(PatchName(2)), std::string::npos) << outcome.m_err;
  // Nothing is left for the next run to finish, so the launcher comes back for the user.
  EXPECT_EQ(LauncherArguments(), "args: key:outside-key\n");
  ExpectRelease(2);
}

// SIGKILL at a point of the first entry's application. Before the journal the installation is release 1
// whole; after it, the next run finishes the commit. Either way the next run ends at release 3.
struct KillPoint {
  const char* m_point;
  bool m_committed;
};

void PrintTo(const KillPoint& kill, std::ostream* out)
{
  *out << kill.m_point;
}

class PatchToolKillTest : public PatchToolTest, public testing::WithParamInterface<KillPoint> {};

TEST_P(PatchToolKillTest, LeavesTheOldVersionOrOneTheNextRunFinishes)
{
  const KillPoint& kill = GetParam();
  Install(1, 3);
  const std::string untouched = DescribeInstallation(m_game.Root());
  const ToolOutcome killed = RunTool({CommandFile(), "-nolaunch"}, kill.m_point);
  ASSERT_EQ(killed.m_signal, SIGKILL) << killed.m_err;
  EXPECT_EQ(Patch::HasUnfinishedCommit(m_game.Root()), kill.m_committed);
  if (!kill.m_committed) {
    EXPECT_EQ(DescribeInstallation(m_game.Root()), untouched);
    EXPECT_EQ(FullCheckProblem(m_game.Root()), "");
  }
  const ToolOutcome next = RunTool({CommandFile(), "-nolaunch"});
  ASSERT_EQ(next.m_exitCode, 0) << next.m_err;
  ExpectRelease(3);
}

INSTANTIATE_TEST_SUITE_P(Points, PatchToolKillTest,
                         testing::Values(KillPoint{"staging", false}, KillPoint{"staged", false},
                                         KillPoint{"journal", true}, KillPoint{"commit", true},
                                         KillPoint{"committed", true}),
                         [](const testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.m_point); });

// The launcher hands an unfinished commit to the tool even when the command file is gone.
TEST_F(PatchToolTest, FinishesAnInterruptedCommitWithoutItsCommandFile)
{
  Install(1, 2);
  ASSERT_EQ(RunTool({CommandFile(), "-nolaunch"}, "commit").m_signal, SIGKILL);
  fs::remove(CommandFile());
  const ToolOutcome next = RunTool({CommandFile(), "-nolaunch"});
  ASSERT_EQ(next.m_exitCode, 0) << next.m_err;
  ExpectRelease(2);
}

}  // namespace
