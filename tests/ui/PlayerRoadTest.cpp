// The whole road as a player meets it (PlayerRoad.h), run as an ordinary user on a tree of the user's own:
// the check and Play with the game's start, the update through the patch tool, a server that is down, the
// language, and the repair with the game data on another file system.

#include "PlayerRoad.h"
#include "tests/launcher/UiEnvironment.h"
#include "tests/repair/RepairRelease.h"

#include "launcher/app/Handoff.h"
#include "platform/MainLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReleaseTrees.h"

#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace RoadTest {
namespace {

// The process id the fake game recorded when it started; none until it did.
std::optional<pid_t> FakeGamePid(const std::string& bin)
{
  std::ifstream record(bin + "fake-game.record");
  std::string line;
  if (std::getline(record, line) && line.rfind("pid ", 0) == 0)
    return pid_t(std::stoi(line.substr(4)));
  return std::nullopt;
}

TEST_F(PlayerRoadTest, ACurrentInstallationIsCheckedAndPlayIsOffered)
{
  Install("1.0.3");
  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForEvent("Patching.OnResponse", kFlowMs)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("versionText"), "Версия 1.0.3");
  ExpectPlayOffered();
  m_page.Snapshot("road-ready");
  for (const char* step : {"LauncherUpdate.OnNoNeedUpdate", "InitialCheck.OnReadyToUpdate",
                           "CheckAttributes.OnSuccessChecking", "Patching.OnRequest | 1.0.3", "FastCheck.OnSuccess"})
    EXPECT_TRUE(m_page.WaitForEvent(step, 0)) << step;
  EXPECT_FALSE(m_page.IsShown("card"));
}

TEST_F(PlayerRoadTest, PlayStartsTheGameFromThePlayersFolder)
{
  const std::string bin = m_tree / "bin/";
  m_params->m_workDir = bin;
  fs::copy_file(KR_FAKE_GAME, bin + "KRgame.exe");
  WriteBytes(bin + "fake-game.mode", "status 0\n");
  Install("1.0.3");
  ASSERT_TRUE(m_page.Open());
  ExpectPlayOffered();
  m_page.Evaluate("document.getElementById('login').value = 'hero'");
  m_page.Evaluate("document.getElementById('password').value = 'пароль secret'");
  ASSERT_TRUE(m_page.Click("primaryButton"));
  const bool running = m_page.WaitForEvent("Game.OnRun", kFlowMs);
  const std::optional<pid_t> game = FakeGamePid(bin);
  if (game)
    ::kill(*game, SIGKILL);
  ASSERT_TRUE(running) << m_page.Trace();
  const std::string record = ReadWholeFile(bin + "fake-game.record");
  EXPECT_NE(record.find("env a_login=hero"), std::string::npos) << record;
  m_page.Snapshot("road-game-started");
}

TEST_F(PlayerRoadTest, AnInstallationTwoVersionsBehindIsOfferedTheUpdateAndDownloadsIt)
{
  for (unsigned i = 0; i < 2; ++i)
    ASSERT_NO_FATAL_FAILURE(PublishPatch(i == 0 ? "1.0.2" : "1.0.3", i, 600000));
  Install("1.0.1");
  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("offerTitle"), kFlowMs)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("cardText"), "Установлена версия 1.0.1. Обновлений: 2, после них версия игры станет 1.0.3.");
  m_page.Snapshot("road-offer");

  // Leaving bandwidth to other programs keeps the download slow enough to be watched.
  ASSERT_TRUE(m_page.Click("settingsButton"));
  m_page.Evaluate("document.getElementById('prefReserve').checked = true");
  ASSERT_TRUE(m_page.Click("settingsApply"));
  EXPECT_TRUE(m_page.HasSent("12@true")) << m_page.Trace();

  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForEvent("Downloader.OnProgress", kFlowMs)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("statusTitle"), Rus("downloadPatches"));
  EXPECT_NE(m_page.Text("statBytes").find(" из "), std::string::npos) << m_page.Text("statBytes");
  EXPECT_NE(m_page.Text("progressPercent").find('%'), std::string::npos);
  m_page.Snapshot("road-download");

  ASSERT_TRUE(m_page.WaitForEvent("Patching.OnDownloadComplete", 120000)) << m_page.Trace();
  EXPECT_TRUE(m_page.HasSent("3000")) << m_page.Trace();
  EXPECT_TRUE(fs::exists(m_tree / "Patches/1.0.3/data.patch"));
}

// The same road on real files: releases 1.0.1 to 1.0.3 published with krtool release, an installation of
// 1.0.1, the page confirmed by its own buttons, and after the window's hand-off the patch tool that came with
// the patches, which brings the installation to 1.0.3 and starts the launcher again (a stand-in here).
TEST_F(PlayerRoadTest, AnOldInstallationIsUpdatedThroughThePageAndThePatchToolToTheLastRelease)
{
  const std::string server = (m_server / "patch").string();
  fs::remove_all(server);
  GameTree releases[3];
  for (int release = 1; release <= 3; ++release) {
    WriteRelease(releases[release - 1], release);
    const TestSupport::ProcessOutcome published = TestSupport::RunProcess(
        {KRTOOL_PATH, "release", server, releases[release - 1].Root(), "--version", ReleaseVersion(release), "--key",
         std::string(KR_DEV_KEY_DIR) + "/dev.key.der", "--webseed", m_nginx->Url() + "patch/", "--level", "3"});
    ASSERT_EQ(published.m_exitCode, 0) << published.m_err;
  }
  CopyTree(server + "/repair/1.0.1", m_tree.Root());
  fs::create_directories(m_params->m_patchesDir);
  m_tree.Write("bin/Launcher.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/launcher-ran.txt\"\n");
  fs::permissions(m_tree / "bin/Launcher.exe", fs::perms(0755));
  m_params->m_workDir = m_tree / "bin/";

  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("offerTitle"), kFlowMs)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("versionText"), "Версия 1.0.1");
  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForEvent("Patching.OnDownloadComplete", 120000)) << m_page.Trace();
  for (int i = 0; i < 1000 && !m_page.IsEnded(); ++i)
    Platform::RunMainLoopFor(10);
  ASSERT_FALSE(m_page.Handoff().empty()) << m_page.Trace();

  // What the launcher does once its window has closed, in its folder.
  const fs::path previous = fs::current_path();
  fs::current_path(m_tree / "bin");
  const bool started = RunHandoff(m_page.Handoff());
  fs::current_path(previous);
  ASSERT_TRUE(started);
  const fs::path restarted = m_tree / "bin/launcher-ran.txt";
  for (int i = 0; i < 12000 && !fs::exists(restarted); ++i)
    Platform::RunMainLoopFor(10);
  ASSERT_TRUE(fs::exists(restarted)) << "the tool did not start the launcher again";
  EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");
  EXPECT_EQ(ReadBytes(m_tree / GameTree::kVersionFile), ReadBytes(server + "/repair/1.0.3/" + GameTree::kVersionFile));
}

TEST_F(PlayerRoadTest, AServerThatIsDownIsExplainedAndRetryGoesOn)
{
  Install("1.0.3");
  m_nginx.reset();
  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("serverErrorTitle"), kFlowMs)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("primaryButton"), Rus("retry"));
  m_page.Snapshot("road-server-down");

  m_nginx.emplace(m_server.Path());
  ASSERT_TRUE(m_nginx->IsReady());
  ServeOn(*m_nginx);
  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForEvent("Patching.OnResponse", kFlowMs)) << m_page.Trace();
  ExpectPlayOffered();
}

TEST_F(PlayerRoadTest, EnglishChosenShowsEveryTextInEnglishAndIsKept)
{
  Install("1.0.3");
  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForEvent("Locale.OnLoad", kFlowMs)) << m_page.Trace();
  ASSERT_TRUE(m_page.Click("languageENG"));
  ASSERT_TRUE(m_page.WaitForEvent("Locale.OnLoad | ENG", kFlowMs)) << m_page.Trace();
  ExpectPlayOffered();
  EXPECT_EQ(GlobalVar("localization").GetString(), "ENG");

  auto cyrillic = [](const std::string& text) {
    return text.find("\xd0") != std::string::npos || text.find("\xd1") != std::string::npos;
  };
  std::vector<std::string> texts = m_page.VisibleTexts();
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts)
    EXPECT_FALSE(cyrillic(text)) << text;
  EXPECT_EQ(m_page.Text("versionText"), "Version 1.0.3");
  m_page.Snapshot("road-english");
}

TEST_F(PlayerRoadTest, ADamagedInstallationIsFoundByTheFullCheckAndRepairedFromTheServer)
{
  m_tree.Write("data/more.pak", PatternBytes(5000, 3));
  m_tree.Write("bin/Launcher.exe", "the launcher");
  Install("1.0.3");
  ASSERT_NO_FATAL_FAILURE(RepairTest::PublishRepairPackage(m_tree, m_server.Path(), m_nginx->Url()));
  // The player moved the game data to another file system and linked it back, as with a second disk; the
  // tmpfs of /dev/shm stands for that disk.
  const std::string otherDisk = "/dev/shm/kr-data-" + std::to_string(::getpid());
  fs::create_directories(otherDisk);
  fs::copy(m_tree / "data", otherDisk + "/data", fs::copy_options::recursive);
  fs::remove_all(m_tree / "data");
  fs::create_directory_symlink(otherDisk + "/data", m_tree / "data");
  struct stat treeStatus = {}, dataStatus = {};
  ASSERT_EQ(::stat(m_tree.Root().c_str(), &treeStatus), 0);
  ASSERT_EQ(::stat((otherDisk + "/data").c_str(), &dataStatus), 0);
  const bool onOtherDisk = treeStatus.st_dev != dataStatus.st_dev;
  struct RemoveOtherDisk {
    std::string m_path;
    ~RemoveOtherDisk() { std::error_code ignored; fs::remove_all(m_path, ignored); }
  } removeOtherDisk{otherDisk};

  const std::vector<uint8_t> intact = ReadBytes(m_tree / "data/more.pak");
  m_tree.ChangeByte("data/more.pak", 100);
  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("fastCheckFailTitle"), kFlowMs)) << m_page.Trace();
  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("damagedTitle"), kFlowMs)) << m_page.Trace();
  EXPECT_NE(m_page.Text("cardList").find("more.pak"), std::string::npos) << m_page.Text("cardList");
  EXPECT_EQ(m_page.Text("primaryButton"), Rus("repairAction"));
  m_page.Snapshot("road-damaged");

  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForEvent("Repair.OnSuccess", 120000)) << m_page.Trace();
  EXPECT_EQ(ReadBytes(m_tree / "data/more.pak"), intact);
  EXPECT_TRUE(fs::is_symlink(m_tree / "data")) << "the link to the other disk was replaced";
  EXPECT_TRUE(onOtherDisk) << "/dev/shm is on the same file system as the tree here";
  // The page checks the whole installation again, and only then lets the player in.
  ExpectPlayOffered();
  m_page.Snapshot("road-repaired");
}

}  // namespace
}  // namespace RoadTest
