// The whole update, end to end on real files: releases 1.0.1, 1.0.2 and 1.0.3 of a generated game tree
// published with `krtool release` into a folder nginx serves on 127.0.0.1, and an installation of 1.0.1.
// The launcher's flows run through the state machine (80, 30, 300 from the web seed, 3000), the hand-off
// starts the patch tool that came with the patches, and the tool brings the installation to 1.0.3 and
// starts the launcher again (here a stand-in "Launcher.exe" that records how it was started). A tool killed
// in its commit has the update finished through the real launcher's next start. `krtool update` does the
// same headless.
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Handoff.h"
#include "launcher/states/CommandCodes.h"
#include "patch/Journal.h"
#include "platform/MainLoop.h"
#include "platform/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PatchServerFlowTest.h"
#include "tests/support/ReleaseTrees.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono_literals::operator""s;
using testing::HasSubstr;

// The listing of DescribeInstallation without the launcher's own files and settings, which no release lists.
std::string DescribeGameFiles(const std::string& root)
{
  static const std::vector<std::string> launcherFiles{"bin/Launcher.exe ", "bin/launcher-ran.txt ",
                                                      "bin/DudeVuvodud.exe ", "bin/DudeVuvodud.exe.sig ",
                                                      "Profiles/Launcher.cfg "};
  std::istringstream lines(DescribeInstallation(root));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    const auto isLauncherFile = [&](const std::string& name) { return line.starts_with(name); };
    if (std::none_of(launcherFiles.begin(), launcherFiles.end(), isLauncherFile))
      kept += line + "\n";
  }
  return kept;
}

class UpdateEndToEndTest : public PatchServerFlowTest {
protected:
  UpdateEndToEndTest()
  {
    for (int release = 1; release <= 3; ++release)
      WriteRelease(m_releases[release - 1], release);
  }
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    // The patch tool's progress goes to standard error, not to a window.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    m_params->m_workDir = m_tree / "bin/";
    fs::remove_all(ServerDir());  // the fixture's own documents give way to the published ones
    ASSERT_NO_FATAL_FAILURE(Publish());
    ASSERT_NO_FATAL_FAILURE(InstallFirstRelease());
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
    AuthKey().clear();
  }

  std::string ServerDir() const { return (m_server / "patch").string(); }

  void Publish()
  {
    for (int release = 1; release <= 3; ++release) {
      const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess(
          {KRTOOL_PATH, "release", ServerDir(), m_releases[release - 1].Root(), "--version", ReleaseVersion(release),
           "--key", std::string(KR_DEV_KEY_DIR) + "/dev.key.der", "--webseed", m_nginx->Url() + "patch/", "--level",
           "3"});
      ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
    }
  }

  // Release 1 from the server's repair package, as an installer would put it; the launcher's settings name
  // the server (for krtool), and in bin/ a stand-in launcher writes its arguments and its authorisation key
  // into "launcher-ran.txt".
  void InstallFirstRelease()
  {
    CopyTree(ServerDir() + "/repair/" + ReleaseVersion(1), m_tree.Root());
    fs::create_directories(m_params->m_patchesDir);
    m_tree.Write("Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPath = \"/patch/\"\nhostPort = " +
                                              std::to_string(m_nginx->Port()) + "\n");
    m_tree.Write("bin/Launcher.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" \"env KR_AUTHKEY=${KR_AUTHKEY-<unset>}\" > "
                                     "\"$(dirname \"$0\")/launcher-ran.txt\"\n");
    fs::permissions(m_tree / "bin/Launcher.exe", fs::perms(0755));
    ASSERT_EQ(FullCheckProblem(m_tree.Root()), "");
  }

  // The installation is the published 1.0.3 exactly, besides the launcher's own files and settings, and
  // passes its full check; no commit is left unfinished.
  void ExpectRelease3()
  {
    EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");
    EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.journal"));
    EXPECT_EQ(DescribeGameFiles(m_tree.Root()), DescribeGameFiles(ServerDir() + "/repair/" + ReleaseVersion(3)));
  }

  // 80, 30, 300 and 3000 as the page runs them: the tool installed in bin/, "patching.cmd" written.
  void DownloadAndApply()
  {
    ASSERT_TRUE(Command(CommandCode::InitialCheck));
    ASSERT_TRUE(Command(CommandCode::PatchesRequest));
    ASSERT_TRUE(WaitForEvent("Patching.OnAnswer", 30s)) << testing::PrintToString(PageEvents());
    ASSERT_TRUE(Command(CommandCode::PatchesDownload));
    ASSERT_TRUE(WaitForEvent("Patching.OnDownloadComplete", 120s)) << testing::PrintToString(PageEvents());
    ASSERT_TRUE(Command(CommandCode::PatchesApply)) << testing::PrintToString(PageEvents());
    ASSERT_FALSE(m_window.m_handoff.empty()) << testing::PrintToString(PageEvents());
  }

  // Pumps the main loop until `done` or two minutes passed.
  static bool WaitUntil(const std::function<bool()>& done)
  {
    for (int i = 0; i < 12000 && !done(); ++i)
      Platform::RunMainLoopFor(10);
    return done();
  }

  GameTree m_releases[3];
};

TEST_F(UpdateEndToEndTest, TheLaunchersFlowsAndTheHandOffBringTheInstallationToTheLastRelease)
{
  ASSERT_NO_FATAL_FAILURE(DownloadAndApply());
  // The tool came out of a torrent as plain data; the launcher installed it runnable.
  EXPECT_EQ(fs::status(m_tree / "bin/DudeVuvodud.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  // What the launcher does once its window has closed, in its folder.
  m_main = nullptr;
  const fs::path previous = fs::current_path();
  fs::current_path(m_tree / "bin");
  AuthKey() = "the key";
  const bool started = RunHandoff(m_window.m_handoff);
  fs::current_path(previous);
  ASSERT_TRUE(started);

  const fs::path restarted = m_tree / "bin/launcher-ran.txt";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(restarted); })) << "the tool did not start the launcher again";
  EXPECT_EQ(ReadWholeFile(restarted), "env KR_AUTHKEY=the key\n") << "the key travels in the environment only";
  ExpectRelease3();
}

// Killed in its commit, the tool leaves the journal behind and the installation half updated. The next
// start of the launcher hands off to the tool again instead of deleting "patching.cmd"; the tool finishes
// the update and starts the launcher once more, which finds nothing left to finish and deletes the file.
TEST_F(UpdateEndToEndTest, TheNextLauncherStartFinishesAnUpdateKilledInItsCommit)
{
  ASSERT_NO_FATAL_FAILURE(DownloadAndApply());
  m_main = nullptr;
  const std::string launcher = m_tree / "bin/Launcher.exe";
  fs::copy_file(KR_LAUNCHER_EXE, launcher, fs::copy_options::overwrite_existing);
  TempFolder downloaded;
  CopyTree(m_tree.Root(), downloaded.Path());
  const std::string commandFile = m_tree / "Patches/patching.cmd";

  for (const char* point : {"commit", "committed"}) {
    SCOPED_TRACE(point);
    CopyTree(downloaded.Path(), m_tree.Root());
    const TestSupport::ProcessOutcome killed = TestSupport::RunProcess(
        {"env", std::string("KR_PATCH_KILL_AT=") + point, m_tree / "bin/DudeVuvodud.exe", commandFile, "-nolaunch"});
    ASSERT_EQ(killed.m_exitCode, -1) << "not killed: " << killed.m_err;
    ASSERT_TRUE(Patch::HasUnfinishedCommit(m_tree.Root()));

    const TestSupport::ProcessOutcome started = TestSupport::RunProcess(
        {"env", "-C", m_tree / "bin", "./Launcher.exe"});
    EXPECT_EQ(started.m_exitCode, 0) << started.m_err;
    EXPECT_TRUE(WaitUntil([&] {
      return !fs::exists(commandFile) && Platform::FindProcessesByExecutable(launcher).empty() &&
             Platform::FindProcessesByExecutable(m_tree / "bin/DudeVuvodud.exe").empty();
    })) << "the launcher did not start again after the tool";
    ExpectRelease3();
  }
}

TEST_F(UpdateEndToEndTest, KrtoolUpdateDoesTheSameWithoutAWindow)
{
  const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess({KRTOOL_PATH, "update", m_tree.Root()});
  EXPECT_EQ(outcome.m_exitCode, 0) << outcome.m_out << outcome.m_err;
  for (const char* step : {"patch request", "download", "patch tool", "full check: intact"})
    EXPECT_THAT(outcome.m_out, HasSubstr(step));
  EXPECT_FALSE(fs::exists(m_tree / "bin/launcher-ran.txt")) << "the tool was told not to start the launcher";
  ExpectRelease3();

  // At the last release there is nothing more to fetch.
  const TestSupport::ProcessOutcome again = TestSupport::RunProcess({KRTOOL_PATH, "update", m_tree.Root()});
  EXPECT_EQ(again.m_exitCode, 0) << again.m_out << again.m_err;
  EXPECT_THAT(again.m_out, HasSubstr("Patching.OnResponse"));
  EXPECT_THAT(again.m_out, testing::Not(HasSubstr("download")));
}

}  // namespace
