/*
 * Damages small installations in a temporary tree and compares the code and path the version's
 * check gives with the expected ones. The path goes through three steps: the tree's files are
 * described as records, the records are published as a version, and the loaded version is checked
 * against the disk. Damage to files has to come after the describing, or the records would
 * describe the damaged state as the right one. Changes to the records have to come before the
 * publishing. Some tests leave the version out and hand single records straight to the CRC
 * checkers of format 4 and 5.
 */
#include "gamebase/CRCChecker.h"
#include "gamebase/GameVersion.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// An installation: a small file in the root, a large one and a small one in "data/", one in "data/sub/".
struct Installation {
  Installation()
  {
    m_tree.Write("readme.txt", "read me");
    m_tree.Write("data/big.bin", PatternBytes(100000));
    m_tree.Write("data/small.bin", PatternBytes(300, 2));
    m_tree.Write("data/sub/marked.bin", PatternBytes(50, 3));
    m_folders = m_tree.Describe();
  }

  // Publishes the folders, loads the version and runs Check.
  int32_t Check(std::string& path, bool markedOnly = false)
  {
    // Published anew on each call, so a test may edit m_folders or the files between two calls and
    // the second one sees the edits.
    m_tree.WriteVersion(m_folders);
    Strong<Game::IGameVersion> version = m_tree.Load();
    // An ASSERT cannot stand in a function that returns a value, so a failed load is only noted
    // here, and the next line keeps the null version from being used.
    EXPECT_TRUE(version);
    return version ? version->Check(path, markedOnly) : -1;
  }

  GameTree m_tree;
  std::vector<Strong<Game::GameFolder>> m_folders;
};

// The base gives each test its own tree, since gtest makes a new fixture object for each test.
// Installation is a type of its own so that a test can also make further ones.
class CheckTest : public testing::Test, protected Installation {};

TEST_F(CheckTest, IntactInstallationPasses)
{
  // A value no check would give, to show that a passing check leaves the caller's path alone.
  std::string path = "untouched";
  EXPECT_EQ(Check(path), Game::CheckOk);
  EXPECT_EQ(path, "untouched");
}

TEST_F(CheckTest, EachKindOfDamageGivesItsCodeAndTheFullPath)
{
  struct Row {
    const char* name;
    std::function<void(const GameTree&)> damage;
    int32_t code;
    const char* path;
  };
  // Byte 5 of big.bin lies in the part the quick hash covers, and a differing quick hash shares
  // its code with a changed size. Byte 50000 of 100000 lies outside that part, so only the full
  // hash finds it and the code is HashMismatch.
  const Row rows[] = {
      {"size changed", [](const GameTree& t) { t.Write("data/small.bin", "short"); }, Game::SizeMismatch, "data/small.bin"},
      {"head changed: quick hash differs", [](const GameTree& t) { t.ChangeByte("data/big.bin", 5); }, Game::SizeMismatch,
       "data/big.bin"},
      {"middle changed: full hash differs", [](const GameTree& t) { t.ChangeByte("data/big.bin", 50000); },
       Game::HashMismatch, "data/big.bin"},
      {"file missing", [](const GameTree& t) { std::filesystem::remove(t / "data/sub/marked.bin"); }, Game::FileUnreadable,
       "data/sub/marked.bin"},
      {"file replaced by a folder",
       [](const GameTree& t) {
         std::filesystem::remove(t / "readme.txt");
         std::filesystem::create_directory(t / "readme.txt");
       },
       Game::FileUnreadable, "readme.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new tree for each row, so that damage from one row cannot be the first problem found in
    // the next.
    Installation installation;
    row.damage(installation.m_tree);
    std::string path;
    EXPECT_EQ(installation.Check(path), row.code);
    EXPECT_EQ(path, installation.m_tree / row.path);
  }
}

TEST_F(CheckTest, MissingFolderIsReportedByItsRelativeName)
{
  std::filesystem::remove_all(m_tree / "data/sub");
  std::string path;
  EXPECT_EQ(Check(path), Game::FolderMissing);
  // A missing folder is given relative to the root and with its closing slash, unlike a damaged
  // file, whose path begins with the root.
  EXPECT_EQ(path, "data/sub/");
}

TEST_F(CheckTest, WithoutTheFullHashFlagAWrongFullHashPasses)
{
  m_tree.ChangeByte("data/big.bin", 50000);
  // The assignment replaces all flags and so drops kFullHash. The change at byte 50000, which
  // gives HashMismatch when the flag is set, now goes unseen.
  RecordOf(m_folders, "data/", "big.bin").m_flags = Game::Content::kMarked;
  std::string path;
  EXPECT_EQ(Check(path), Game::CheckOk) << path;
}

TEST_F(CheckTest, MarkedOnlyVisitsOnlyMarkedRecords)
{
  // Takes the mark from all records first, so that the one set below is the only record a
  // marked-only check has to visit.
  for (const Strong<Game::GameFolder>& folder : m_folders)
    for (const Strong<Game::Content>& record : folder->m_contents)
      record->m_flags = Game::Content::kFullHash;
  RecordOf(m_folders, "data/sub/", "marked.bin").m_flags = Game::Content::kFullHash | Game::Content::kMarked;
  std::filesystem::remove(m_tree / "readme.txt");
  std::filesystem::remove(m_tree / "data/big.bin");

  std::string path;
  // Both removed files are unmarked, so the marked-only check passes over them; the check of
  // everything on the next line stumbles on them.
  EXPECT_EQ(Check(path, true), Game::CheckOk) << path;
  EXPECT_EQ(Check(path, false), Game::FileUnreadable);

  m_tree.ChangeByte("data/sub/marked.bin", 10);
  EXPECT_EQ(Check(path, true), Game::SizeMismatch);
  EXPECT_EQ(path, m_tree / "data/sub/marked.bin");
}

TEST_F(CheckTest, CheckerRefusesRecordsOfTheOtherFormat)
{
  Game::Content4 record4;
  record4.m_name = "readme.txt";
  record4.m_size = 7;
  // Both records carry the true size of readme.txt, the 7 bytes of "read me", so it is not the
  // size that makes the checkers refuse them.
  Game::Content5 record5;
  record5.m_name = "readme.txt";
  record5.m_size = 7;
  EXPECT_EQ(Game::CreateCRCChecker(5, 0)->CheckFile(m_tree.Root(), record4), Game::HashMismatch);
  EXPECT_EQ(Game::CreateCRCChecker(4, Game::kCheckerBufferSize)->CheckFile(m_tree.Root(), record5), Game::HashMismatch);
  // A format with no checker gives a null pointer, which callers have to test for.
  EXPECT_FALSE(Game::CreateCRCChecker(6, 0));
}

TEST_F(CheckTest, Format4CheckerComparesSizeAndCrc)
{
  std::vector<Strong<Game::GameFolder>> folders = m_tree.Describe(4);
  // A reference into the folders, so the change of m_flags further down reaches the very record
  // the checker is given.
  Game::Content& big = RecordOf(folders, "data/", "big.bin");
  // A small buffer makes the CRC-32 run over several reads.
  Strong<Game::ICRCChecker> checker = Game::CreateCRCChecker(4, 4096);
  EXPECT_EQ(checker->CheckFile(m_tree / "data/", big), Game::CheckOk);
  // The last byte of the file. At 4096 bytes a read, 24 full buffers cover 98304 bytes and 1696
  // remain, so this change is found only if the short remainder enters the CRC too.
  m_tree.ChangeByte("data/big.bin", 99999);
  EXPECT_EQ(checker->CheckFile(m_tree / "data/", big), Game::HashMismatch);
  // Without flags the CRC is not compared and the damaged file passes, but the size still is, as
  // the one-byte file below shows.
  big.m_flags = 0;
  EXPECT_EQ(checker->CheckFile(m_tree / "data/", big), Game::CheckOk);
  m_tree.Write("data/big.bin", "x");
  EXPECT_EQ(checker->CheckFile(m_tree / "data/", big), Game::SizeMismatch);
  std::filesystem::remove(m_tree / "data/big.bin");
  EXPECT_EQ(checker->CheckFile(m_tree / "data/", big), Game::FileUnreadable);
}

TEST(CheckOrderTest, FirstProblemInFileOrderIsReported)
{
  GameTree tree;
  // Starting at 1000 gives each name four digits, so the order of the names is that of the
  // numbers. The sizes run from 100 to 399 bytes, so a file cut to one byte never fits its record.
  for (int i = 0; i < 300; ++i)
    tree.Write("data/f" + std::to_string(1000 + i), PatternBytes(100 + i, i));
  tree.Write("more/last", "last");
  std::vector<Strong<Game::GameFolder>> folders = tree.Describe();
  tree.WriteVersion(folders);
  Strong<Game::IGameVersion> version = tree.Load();
  ASSERT_TRUE(version);

  // Damage found later in file order does not hide damage found earlier, whichever worker finds it first.
  tree.Write("data/f1280", "x");
  tree.Write("data/f1150", "x");
  std::filesystem::remove(tree / "data/f1200");
  std::string path;
  // Files 1150, 1200 and 1280 are damaged, the last of them first. The earliest in file order
  // decides both the code and the path.
  EXPECT_EQ(version->Check(path, false), Game::SizeMismatch);
  EXPECT_EQ(path, tree / "data/f1150");
  // A missing folder after the damage leaves the damage reported; one before it is reported instead.
  std::filesystem::remove_all(tree / "more");
  EXPECT_EQ(version->Check(path, false), Game::SizeMismatch);
  EXPECT_EQ(path, tree / "data/f1150");
  std::filesystem::remove_all(tree / "data");
  // Now both folders are missing, and the first one is reported. The version was loaded once, so
  // each check must look at the disk again.
  EXPECT_EQ(version->Check(path, false), Game::FolderMissing);
  EXPECT_EQ(path, "data/");
}

}  // namespace
