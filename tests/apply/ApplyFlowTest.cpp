// The application of downloaded patches (3000) through the state machine as the page drives it: 80, 30, 300
// against nginx on 127.0.0.1 (documents, torrents, and the patches from the web seed), then 3000. The
// launcher's session keeps to this machine (torrentLocalOnly).
#include "config/GlobalVar.h"
#include "documents/MultiPatch.h"
#include "launcher/apply/ManualApplyFlags.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "tests/apply/PatchTools.h"
#include "tests/support/PatchServerFlowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using std::chrono_literals::operator""s;

class ApplyFlowTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    DownloadFlags::ProgressiveDownload() = true;
    PatchesApply::ManualApplyFlags() = 0;
    m_params->m_workDir = m_tree / "bin/";
    m_tree.Write("bin/readme.txt", "bin");
    m_tree.Write("data/game.pak", PatternBytes(1000, 0));
    m_tree.WriteVersion(m_tree.Describe(), "1.0.1");
    fs::create_directories(m_params->m_patchesDir);  // made at the launcher's start
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
    DownloadFlags::ProgressiveDownload() = false;
  }

  // The patch to `version` under seed/<version>/ (a tool answering `sync`, the version file, a patch file and
  // a "_1" patch file) and its torrent with the seed folder as web seed. `tamperTool` changes the tool after
  // it was signed.
  void PublishPatch(const std::string& version, int sync, bool tamperTool = false)
  {
    const fs::path content = m_server / ("seed/" + version);
    ApplyTest::WriteTool(content / "DudeVuvodud.exe", sync);
    if (tamperTool)
      WriteBytes(content / "DudeVuvodud.exe", ReadWholeFile(content / "DudeVuvodud.exe") + "#");
    WriteBytes(content / "game.version", "version " + version);
    WriteBytes(content / "data.patch", PatternBytes(20000, sync));
    WriteBytes(content / "data_1.patch", PatternBytes(10000, sync + 1));
    PublishTorrent(version, content);
  }

  // 80, 30 and 300; with `checkFullVersion`, the full-version check (500) between the request and the download.
  void Download(bool checkFullVersion = false)
  {
    ASSERT_TRUE(Command(CommandCode::InitialCheck));
    ASSERT_TRUE(Command(CommandCode::PatchesRequest));
    ASSERT_TRUE(WaitForEvent("Patching.OnAnswer")) << testing::PrintToString(PageEvents());
    if (checkFullVersion) {
      ASSERT_TRUE(Command(CommandCode::CheckFullVersion));
      ASSERT_TRUE(WaitForEvent("CheckFullVersion.OnSuccess")) << testing::PrintToString(PageEvents());
    }
    ASSERT_TRUE(Command(CommandCode::PatchesDownload));
    ASSERT_TRUE(WaitForEvent("Patching.OnDownloadComplete", 60s)) << testing::PrintToString(PageEvents());
    m_window.m_calls.clear();
  }
  std::string Downloaded(const std::string& path) const { return m_tree / ("Patches/" + path); }
};

TEST_F(ApplyFlowTest, DownloadedPatchesAreWrittenForTheToolAndHandedOff)
{
  PublishPatch("1.0.2", 3);
  PublishPatch("1.0.3", 4);
  ASSERT_NO_FATAL_FAILURE(Download());

  ASSERT_TRUE(Command(CommandCode::PatchesApply));

  EXPECT_TRUE(PageEvents().empty()) << testing::PrintToString(PageEvents());
  EXPECT_EQ(m_window.m_handoff, std::vector<std::string>{m_tree / "Patches/patching.cmd"});
  Strong<MultiPatch> written = MultiPatch::ReadFile(m_tree / "Patches/patching.cmd");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->m_patches.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const std::string version = i == 0 ? "1.0.2" : "1.0.3";
    SCOPED_TRACE(version);
    const MultiPatch::Entry& entry = written->m_patches[i];
    EXPECT_EQ(entry.m_version, version);
    EXPECT_EQ(entry.m_gameVersionFile, Downloaded(version + "/game.version"));
    // Neither the skipped "_1" file nor the tool's signature is a patch file of the entry.
    EXPECT_EQ(entry.m_patchFiles, Strings{Downloaded(version + "/data.patch")});
  }
  // The later patch's tool is the one installed.
  EXPECT_EQ(ReadWholeFile(m_tree / "bin/DudeVuvodud.exe"), ReadWholeFile(m_server / "seed/1.0.3/DudeVuvodud.exe"));
  EXPECT_EQ(ReadWholeFile(m_tree / "bin/DudeVuvodud.exe.sig"), ReadWholeFile(m_server / "seed/1.0.3/DudeVuvodud.exe.sig"));
}

// The "_1" files are downloaded and applied when the installation gets everything: always without progressive
// download, and with it when the full-version check that ran before the download confirms the full version.
TEST_F(ApplyFlowTest, TheFullVersionGetsTheSkippedFilesToo)
{
  PublishPatch("1.0.2", 3);
  PublishPatch("1.0.3", 4);
  struct Case {
    const char* name;
    bool progressive;
    bool confirmed;
    bool checkFullVersion;
    bool skippedFiles;
  };
  const Case cases[] = {
      {"no progressive download", false, false, false, true},
      {"the full version confirmed by the check before the download", true, true, true, true},
      {"the full version confirmed, but no check before the download", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(m_tree / "Patches");
    fs::create_directories(m_tree / "Patches");
    m_window.m_calls.clear();
    DownloadFlags::ProgressiveDownload() = c.progressive;
    m_params->m_fullVersionConfirmed.Set(c.confirmed);
    ASSERT_NO_FATAL_FAILURE(Download(c.checkFullVersion));
    ASSERT_TRUE(Command(CommandCode::PatchesApply));

    EXPECT_EQ(fs::exists(Downloaded("1.0.3/data_1.patch")), c.skippedFiles);
    Strong<MultiPatch> written = MultiPatch::ReadFile(m_tree / "Patches/patching.cmd");
    ASSERT_TRUE(written);
    const Strings expected = c.skippedFiles ? Strings{Downloaded("1.0.3/data.patch"), Downloaded("1.0.3/data_1.patch")}
                                            : Strings{Downloaded("1.0.3/data.patch")};
    Strings files = written->m_patches.at(1).m_patchFiles;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
  }
}

TEST_F(ApplyFlowTest, AToolWhoseSignatureDoesNotVerifyIsNotInstalled)
{
  PublishPatch("1.0.2", 3);
  PublishPatch("1.0.3", 4, true);
  ASSERT_NO_FATAL_FAILURE(Download());
  m_tree.Write("bin/DudeVuvodud.exe", "the tool installed before");

  EXPECT_FALSE(Command(CommandCode::PatchesApply));

  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"Launcher.OnAccessRightsError"}}));
  EXPECT_TRUE(m_window.m_handoff.empty());
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
  EXPECT_EQ(ReadWholeFile(m_tree / "bin/DudeVuvodud.exe"), "the tool installed before");
}

TEST_F(ApplyFlowTest, WithoutAFinishedDownloadThereIsNothingToApply)
{
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_FALSE(Command(CommandCode::PatchesApply));
  EXPECT_EQ(PageEvents(), (std::vector<Event>{{"InitialCheck.OnReadyToUpdate"}, {"Launcher.OnAccessRightsError"}}));
  EXPECT_FALSE(fs::exists(m_tree / "Patches/patching.cmd"));
}

}  // namespace
