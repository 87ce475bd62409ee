/*
 * Writes the three release trees first, then makes each patch from two neighbouring trees into one
 * shared folder, so the tests start from finished files and must leave the releases unchanged.
 * ExpectRelease judges an installation against the same trees the patches were made from.
 */
#include "ReleaseChainTest.h"

#include "patch/Journal.h"
#include "patch/PatchMaker.h"

#include <filesystem>

GameTree* ReleaseChainTest::s_releases = nullptr;
GameTree* ReleaseChainTest::s_patches = nullptr;

void ReleaseChainTest::SetUpTestSuite()
{
  s_releases = new GameTree[3];
  for (int release = 1; release <= 3; ++release)
    WriteRelease(s_releases[release - 1], release);
  s_patches = new GameTree;
  for (int from = 1; from <= 2; ++from) {
    Patch::MakeOptions options;
    options.m_level = 3;
    Patch::MakeSummary summary;
    std::string error;
    ASSERT_TRUE(Patch::MakePatch(Release(from).Root(), Release(from + 1).Root(),
                                 {ReleaseVersion(from), ReleaseVersion(from + 1)}, PatchPath(from), options, summary,
                                 error))
        << error;
    // A patch without deltas would leave the delta path untested, so the suite stops here.
    ASSERT_GT(summary.m_deltas, 0u);
  }
}

void ReleaseChainTest::TearDownTestSuite()
{
  delete[] s_releases;
  delete s_patches;
}

std::string ReleaseChainTest::PatchName(int from)
{
  // From 1 this gives KR_Patch_1.0.1_1.0.2_0.patch.
  return "KR_Patch_" + ReleaseVersion(from) + "_" + ReleaseVersion(from + 1) + "_0.patch";
}

void ReleaseChainTest::ExpectRelease(const std::string& root, int release)
{
  EXPECT_EQ(DescribeInstallation(root), DescribeInstallation(Release(release).Root()));
  EXPECT_EQ(FullCheckProblem(root), "");
  EXPECT_FALSE(Patch::HasUnfinishedCommit(root));
  EXPECT_FALSE(std::filesystem::exists(Patch::StagingFolder(root)));
}
