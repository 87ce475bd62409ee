// The whole road as a player meets it: the launcher's window with the real page and the real flows, against
// nginx on 127.0.0.1 serving the patch server's documents, the patches' torrents and, as their web seed, the
// patches. The test only reads what the page shows and clicks the page's own buttons.

#include "PageDriver.h"
#include "tests/launcher/UiEnvironment.h"
#include "tests/repair/RepairRelease.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Handoff.h"
#include "platform/MainLoop.h"
#include "tests/support/GameTree.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"
#include "tests/support/PatchServerSite.h"
#include "tests/support/ReleaseTrees.h"
#include "tests/support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr unsigned kFlowMs = 60000;

class PlayerRoadTest : public testing::Test, protected PatchServerSite {
protected:
  PlayerRoadTest()
  {
    Config::LinkKeyTable();
    Config::UserSettings().Load(m_tree / "Personal/Global.cfg");
    GlobalVar("localization").Set(std::string());
    GlobalVar("torrentLocalOnly").Set(true);
    m_params->m_gameRoot = m_tree.Root();
    m_params->m_gameVersionFile = GameTree::kVersionFile;
    m_params->m_patchesDir = m_tree / "Patches/";
    m_params->m_launcherCfgPath = m_tree / "Profiles/Launcher.cfg";
    m_params->m_fullVersionConfirmed.Set(false);
  }
  ~PlayerRoadTest() override { GlobalVar("torrentLocalOnly").Set(false); }

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PublishHistory());
    ServeOn(*m_nginx);
    m_params->m_hostIP = "127.0.0.1";
    m_params->m_hostPath = "/patch/";
    m_params->m_hostTimeout = 30000;
    m_tree.Write("data/game.pak", PatternBytes(20000, 0));
    m_tree.Write("bin/readme.txt", "Kestrel Realms");
    std::filesystem::create_directories(m_params->m_patchesDir);
  }

  void ServeOn(const TestSupport::NginxServer& nginx) { m_params->m_hostPort = nginx.Port(); }

  // The patch to `version`: its files under seed/<version>/ and its torrent, with the seed folder as its web seed.
  void PublishPatch(const std::string& version, unsigned seed, size_t dataSize)
  {
    const fs::path content = m_server / ("seed/" + version);
    WriteBytes(content / "DudeVuvodud.exe", "tool " + version);
    WriteBytes(content / "game.version", "version " + version);
    WriteBytes(content / "data.patch", PatternBytes(dataSize, seed));
    PublishTorrent(version, content);
  }

  void Install(const std::string& version) { m_tree.WriteVersion(m_tree.Describe(), version); }

  std::string Rus(const std::string& key) { return m_page.LanguageText("RUS", key); }
  std::string Eng(const std::string& key) { return m_page.LanguageText("ENG", key); }

  // The page reached the game step: Play can be pressed.
  void ExpectPlayOffered()
  {
    ASSERT_TRUE(m_page.WaitForEvent("Game.OnReady", kFlowMs)) << m_page.Trace();
    std::string button = m_page.Text("primaryButton");
    EXPECT_TRUE(button == Rus("play") || button == Eng("play")) << button;
    EXPECT_EQ(m_page.Evaluate("document.getElementById('primaryButton').disabled"), "false");
  }

  GameTree m_tree;
  Strong<AppParams> m_params = MakeStrong<AppParams>();
  UiTest::PageDriver m_page{m_params};
};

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

// The patch folder on a 6 MiB tmpfs (mounting needs root; the test is skipped without it).
TEST_F(PlayerRoadTest, AFullDiskDuringTheDownloadIsExplained)
{
  for (unsigned i = 0; i < 2; ++i)
    ASSERT_NO_FATAL_FAILURE(PublishPatch(i == 0 ? "1.0.2" : "1.0.3", i, 7500000));
  Install("1.0.1");
  SmallFileSystem small(m_tree / "Patches", "6m");
  if (!small.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";

  ASSERT_TRUE(m_page.Open());
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("offerTitle"), kFlowMs)) << m_page.Trace();
  ASSERT_TRUE(m_page.Click("primaryButton"));
  ASSERT_TRUE(m_page.WaitForText("cardTitle", Rus("diskSpaceTitle"), 120000)) << m_page.Trace();
  EXPECT_EQ(m_page.Text("cardText"), Rus("diskSpaceText"));
  EXPECT_EQ(m_page.Text("primaryButton"), Rus("retry"));
  m_page.Snapshot("road-disk-full");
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
  // The page checks the whole installation again, and only then lets the player in.
  ExpectPlayOffered();
  m_page.Snapshot("road-repaired");
}

}  // namespace
