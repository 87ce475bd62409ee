/*
 * Runs the full check over a tree of five files and compares its outcome: the rip with the damaged
 * files, the system crash flag and whether everything was processed. Run publishes the records as
 * they stand, loads a new version from them and checks it, so a test does its damage to files and
 * records before calling Run. The percentages reported on the way gather in the fixture under a
 * lock. The last test stands apart and looks at how loaded libraries are listed, in the relative,
 * lower-case form in which the tests above name modules to the check.
 */
#include "gamebase/FullCheck.h"
#include "tests/support/GameTree.h"
#include "tests/support/LibraryCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>

namespace {

class FullCheckTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_tree.Write("bin/tool.so", PatternBytes(5000));
    m_tree.Write("data/big.pak", PatternBytes(5 * 1024 * 1024, 1));
    m_tree.Write("data/a.txt", "alpha");
    m_tree.Write("data/b.bin", PatternBytes(70000, 2));
    m_tree.Write("data/c.bin", PatternBytes(900, 3));
    m_folders = m_tree.Describe();
  }

  Game::FullCheckOutcome Run(bool markedOnly = false, std::vector<std::string> modules = {},
                             const Game::FullCheck::StopTest& stop = [] { return false; })
  {
    m_tree.WriteVersion(m_folders);
    // Kept in the fixture so that a test can look at the loaded records after the check; they are
    // separate from those in m_folders.
    m_version = m_tree.Load();
    EXPECT_TRUE(m_version);
    Game::FullCheckSettings settings{m_tree.Root(), markedOnly, std::move(modules)};
    return Game::FullCheck::Run(*m_version, settings, stop, [this](uint32_t percent) {
      // The lock lets the callback come from several threads at once. The list is not emptied
      // between runs, so a test that counts the reports may call Run only once.
      std::lock_guard lock(m_mutex);
      m_percents.push_back(percent);
    });
  }

  // Brings the damaged files into path order, so a comparison of several does not depend on which
  // one the check finished first.
  static std::vector<Game::RipFile> Sorted(std::vector<Game::RipFile> files)
  {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.m_path < b.m_path; });
    return files;
  }

  GameTree m_tree;
  std::vector<Strong<Game::GameFolder>> m_folders;
  Strong<Game::IGameVersion> m_version;
  std::mutex m_mutex;
  std::vector<uint32_t> m_percents;
};

TEST_F(FullCheckTest, IntactInstallationGivesAnEmptyRipAndFullProgress)
{
  Game::FullCheckOutcome outcome = Run();
  ASSERT_TRUE(outcome.m_rip);
  EXPECT_TRUE(outcome.m_rip->m_files.empty());
  EXPECT_FALSE(outcome.m_rip->m_systemCrash);
  EXPECT_TRUE(outcome.m_allProcessed);
  // One report for each of the five files. The highest value is compared below, not the last,
  // since reports from several threads may be stored out of order.
  EXPECT_EQ(m_percents.size(), 5u);
  EXPECT_EQ(*std::max_element(m_percents.begin(), m_percents.end()), 100u);
}

TEST_F(FullCheckTest, DamagedFilesAreListedWithTheirCodesEvenWithoutTheFullHashFlag)
{
  // The middle of a large file changed: only the full hash shows it, and the check forces it.
  m_tree.ChangeByte("data/big.pak", 3 * 1024 * 1024);
  // Takes the full hash flag away before the version is written, so the mismatch listed below can
  // only come from the check's setting it again.
  RecordOf(m_folders, "data/", "big.pak").m_flags = 0;
  std::filesystem::remove(m_tree / "data/a.txt");
  m_tree.Write("data/c.bin", "shorter");
  Game::FullCheckOutcome outcome = Run();
  // The sizes are those of the records, not of the files on disk: a.txt is gone but is listed with
  // the 5 bytes of "alpha", and c.bin with 900 although 7 bytes are left.
  EXPECT_EQ(Sorted(outcome.m_rip->m_files), (std::vector<Game::RipFile>{
                                                {"data/a.txt", 5, Game::FileUnreadable},
                                                {"data/big.pak", 5 * 1024 * 1024, Game::HashMismatch},
                                                {"data/c.bin", 900, Game::SizeMismatch},
                                            }));
  EXPECT_FALSE(outcome.m_rip->m_systemCrash);
  EXPECT_TRUE(outcome.m_allProcessed);
  // Read from the loaded version: the check sets the flag in its records, while the one in
  // m_folders keeps its 0.
  EXPECT_TRUE(RecordOf(m_version->GetFolders(), "data/", "big.pak").m_flags & Game::Content::kFullHash);
}

TEST_F(FullCheckTest, MarkedOnlySkipsUnmarkedRecordsButCountsThem)
{
  for (const Strong<Game::GameFolder>& folder : m_folders)
    for (const Strong<Game::Content>& record : folder->m_contents)
      record->m_flags = Game::Content::kFullHash;
  // Marked but without kFullHash. The changed byte 35000 lies in the middle of the file, and
  // HashMismatch shows that the full hash is forced in a marked-only check too.
  RecordOf(m_folders, "data/", "b.bin").m_flags = Game::Content::kMarked;
  std::filesystem::remove(m_tree / "data/a.txt");
  m_tree.ChangeByte("data/b.bin", 35000);
  Game::FullCheckOutcome outcome = Run(true);
  EXPECT_EQ(outcome.m_rip->m_files, (std::vector<Game::RipFile>{{"data/b.bin", 70000, Game::HashMismatch}}));
  EXPECT_TRUE(outcome.m_allProcessed);
  // Four of the five records are skipped, yet they count as processed; otherwise the progress
  // would end short of 100.
  EXPECT_EQ(*std::max_element(m_percents.begin(), m_percents.end()), 100u);
}

TEST_F(FullCheckTest, StopEndsTheCheckWithoutProcessingEverything)
{
  std::filesystem::remove(m_tree / "data/a.txt");
  // Atomic because the stop test may be asked from several threads.
  std::atomic<int> asked = 0;
  // Stops after two records.
  Game::FullCheckOutcome outcome = Run(false, {}, [&] { return ++asked > 2; });
  EXPECT_FALSE(outcome.m_allProcessed);
  // The first two questions raise the count to 1 and 2 and let the check go on, and every later
  // one stops it. Two reports therefore mean that the question is asked before each record is
  // worked on.
  EXPECT_EQ(m_percents.size(), 2u);
}

TEST_F(FullCheckTest, DamagedOwnModuleSetsTheSystemCrashFlag)
{
  m_tree.ChangeByte("bin/tool.so", 10);
  Game::FullCheckOutcome outcome = Run(false, {"bin/other.so"});
  // The tool is damaged here as well, but the flag depends on a damaged file being among the
  // modules named, and only the other one is.
  EXPECT_FALSE(outcome.m_rip->m_systemCrash);
  outcome = Run(false, {"bin/other.so", "bin/tool.so"});
  EXPECT_EQ(outcome.m_rip->m_files, (std::vector<Game::RipFile>{{"bin/tool.so", 5000, Game::SizeMismatch}}));
  EXPECT_TRUE(outcome.m_rip->m_systemCrash);
}

TEST(OwnModulesTest, ListsLoadedLibrariesUnderTheRootRelativeAndInLowerCase)
{
  GameTree tree;
  TestSupport::LoadedLibraryCopy library(tree / "Bin/LibZ.so");
  ASSERT_TRUE(library.IsLoaded()) << library.Error();
  EXPECT_EQ(Game::OwnModulesUnder(tree.Root()), (std::vector<std::string>{"bin/libz.so"}));
  // The names are relative to the folder asked about, so the same library loses its "bin/" here.
  EXPECT_EQ(Game::OwnModulesUnder(tree / "Bin"), (std::vector<std::string>{"libz.so"}));
  // The same folder written with a detour and a closing slash has to give the same names, so paths
  // cannot be compared as they are spelled.
  EXPECT_EQ(Game::OwnModulesUnder(tree / "Bin/../Bin/"), (std::vector<std::string>{"libz.so"}));
  EXPECT_TRUE(Game::OwnModulesUnder(tree / "Bi").empty()) << "a folder whose name begins the same is another folder";
}

}  // namespace
