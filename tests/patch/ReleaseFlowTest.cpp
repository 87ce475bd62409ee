// Releases 1.0.1, 1.0.2 and 1.0.3 published with `krtool release` into a folder that nginx serves as the
// patch server: the launcher's patch request (30) finds a route from 1.0.1, its download (300) fetches the
// patch folders from the web seed, and the patch tool brings the installation to 1.0.3, whole.
#include "config/GlobalVar.h"
#include "crypto/RsaSign.h"
#include "documents/MultiPatch.h"
#include "launcher/download/PatchesDownloadState.h"
#include "launcher/states/CommandCodes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PatchServerFlowTest.h"
#include "tests/support/ReleaseTrees.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {
namespace fs = std::filesystem;
using std::chrono_literals::operator""s;

std::string DevKeyPath()
{
  return std::string(KR_DEV_KEY_DIR) + "/dev.key.der";
}

class ReleaseFlowTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    // The fixture's own documents give way to the published ones.
    fs::remove_all(ServerDir());
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
  }

  std::string ServerDir() const { return (m_server / "patch").string(); }

  void Publish(const std::vector<std::string>& extra = {})
  {
    for (int release = 1; release <= 3; ++release) {
      std::vector<std::string> argv{KRTOOL_PATH, "release", ServerDir(), m_releases[release - 1].Root(),
                                    "--version", ReleaseVersion(release), "--key", DevKeyPath(), "--webseed",
                                    m_nginx->Url() + "patch/", "--level", "3"};
      argv.insert(argv.end(), extra.begin(), extra.end());
      const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess(argv);
      ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
    }
  }

  // Installs release 1 from the server's repair package, as an installer would.
  void InstallFirstRelease()
  {
    CopyTree(ServerDir() + "/repair/" + ReleaseVersion(1), m_tree.Root());
    fs::create_directories(m_params->m_patchesDir);
    ASSERT_EQ(FullCheckProblem(m_tree.Root()), "");
  }

  // Runs 80, 30 and 300 as the page does; the downloaded patches as the launcher hands them to the tool.
  Strong<CumulativePatch> RequestAndDownload()
  {
    EXPECT_TRUE(Command(CommandCode::InitialCheck));
    EXPECT_TRUE(Command(CommandCode::PatchesRequest));
    if (!WaitForEvent("Patching.OnAnswer", 30s)) {
      ADD_FAILURE() << testing::PrintToString(PageEvents());
      return nullptr;
    }
    EXPECT_TRUE(Command(CommandCode::PatchesDownload));
    if (!WaitForEvent("Patching.OnDownloadComplete", 120s)) {
      ADD_FAILURE() << testing::PrintToString(PageEvents());
      return nullptr;
    }
    auto* state = dynamic_cast<PatchesDownload::PatchesDownloadState*>(m_main->Find(StateId::PatchesDownload).Get());
    return state ? state->GetResult() : nullptr;
  }

  // Writes the command file and runs the patch tool on it without starting a launcher.
  void ApplyWithTheTool(const CumulativePatch& patches)
  {
    const std::string commandFile = m_tree / "Patches/patching.cmd";
    ASSERT_TRUE(patches.WriteFile(commandFile));
    const TestSupport::ProcessOutcome outcome =
        TestSupport::RunProcess({"env", "-u", "DISPLAY", PATCHTOOL_PATH, commandFile, "-nolaunch"});
    ASSERT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
  }

  // The tool that came with the patches is this build's, signed with the game version key.
  void ExpectSignedTool(const std::string& tool)
  {
    EXPECT_EQ(ReadBytes(tool), ReadBytes(PATCHTOOL_PATH));
    Strong<Crypto::IRsaSign> key = Crypto::CreateRsaSign(ReadBytes(std::string(KR_DEV_KEY_DIR) + "/dev.pub.der"));
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->Verify(ReadBytes(tool), ReadBytes(tool + ".sig")));
  }

  // The installation is the published 1.0.3 exactly (its version file is the one the release signed).
  void ExpectRelease3()
  {
    EXPECT_EQ(DescribeInstallation(m_tree.Root()), DescribeInstallation(ServerDir() + "/repair/" + ReleaseVersion(3)));
    EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");
  }

  GameTree m_releases[3];

public:
  ReleaseFlowTest()
  {
    for (int release = 1; release <= 3; ++release)
      WriteRelease(m_releases[release - 1], release);
  }
};

TEST_F(ReleaseFlowTest, TheLauncherUpdatesFromTheFirstReleaseToTheLast)
{
  Publish();
  InstallFirstRelease();
  Strong<CumulativePatch> patches = RequestAndDownload();
  ASSERT_TRUE(patches);
  ASSERT_FALSE(patches->m_patches.empty());
  EXPECT_EQ(patches->m_patches.back().m_version, ReleaseVersion(3));
  ExpectSignedTool(patches->m_toolPath);
  ApplyWithTheTool(*patches);
  ExpectRelease3();
}

// Patches only from each previous release: the route is the chain 1.0.1 -> 1.0.2 -> 1.0.3, applied in one run.
TEST_F(ReleaseFlowTest, AChainOfPatchesIsRoutedAndAppliedInOneRun)
{
  Publish({"--previous-only"});
  InstallFirstRelease();
  Strong<CumulativePatch> patches = RequestAndDownload();
  ASSERT_TRUE(patches);
  ASSERT_EQ(patches->m_patches.size(), 2u);
  EXPECT_EQ(patches->m_patches[0].m_version, ReleaseVersion(2));
  EXPECT_EQ(patches->m_patches[1].m_version, ReleaseVersion(3));
  ApplyWithTheTool(*patches);
  ExpectRelease3();
}

// krtool patch apply uses the same engine on one patch folder of the server tree.
TEST_F(ReleaseFlowTest, KrtoolAppliesAPatchFolderAndRefusesOneForAnotherVersion)
{
  Publish({"--previous-only"});
  InstallFirstRelease();
  const std::string folder = ServerDir() + "/patches/KR_Patch_1.0.2_1.0.3_.patch";
  const TestSupport::ProcessOutcome refused = TestSupport::RunProcess({KRTOOL_PATH, "patch", "apply", folder, m_tree.Root()});
  EXPECT_EQ(refused.m_exitCode, 1);
  EXPECT_NE(refused.m_err.find("1.0.1"), std::string::npos) << refused.m_err;
  EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");

  for (const char* patch : {"KR_Patch_1.0.1_1.0.2_.patch", "KR_Patch_1.0.2_1.0.3_.patch"}) {
    const TestSupport::ProcessOutcome applied =
        TestSupport::RunProcess({KRTOOL_PATH, "patch", "apply", ServerDir() + "/patches/" + patch, m_tree.Root()});
    ASSERT_EQ(applied.m_exitCode, 0) << applied.m_err;
  }
  ExpectRelease3();
}

TEST_F(ReleaseFlowTest, AVersionNotNewerThanThePublishedOnesIsRefused)
{
  Publish();
  const TestSupport::ProcessOutcome outcome =
      TestSupport::RunProcess({KRTOOL_PATH, "release", ServerDir(), m_releases[1].Root(), "--version",
                               ReleaseVersion(2), "--key", DevKeyPath(), "--webseed", m_nginx->Url() + "patch/"});
  EXPECT_EQ(outcome.m_exitCode, 2);
  EXPECT_NE(outcome.m_err.find("already published"), std::string::npos) << outcome.m_err;
}

}  // namespace
