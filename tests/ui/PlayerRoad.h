#pragma once
// The road as a player meets it: the launcher's window with the real page and the real flows, against nginx
// on 127.0.0.1 serving the patch server's documents, the patches' torrents and, as their web seed, the
// patches. The tests only read what the page shows and click the page's own buttons.
//
// The installation lies where a player's may: a path with Cyrillic letters, blanks and a quote.

#include "PageDriver.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "tests/support/GameTree.h"
#include "tests/support/PatchServerSite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace RoadTest {
namespace fs = std::filesystem;

constexpr unsigned kFlowMs = 60000;
// Below the test's temporary folder.
constexpr char kPlayersFolder[] = "игрок/Мои игры/Kestrel 'Realms'";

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

  GameTree m_tree{kPlayersFolder};
  Strong<AppParams> m_params = MakeStrong<AppParams>();
  UiTest::PageDriver m_page{m_params};
};

}  // namespace RoadTest
