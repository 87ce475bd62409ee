// The commit journal: its text form, and that executing it any number of times, from any point where a run
// was cut off, ends in the same tree.
#include "patch/Journal.h"
#include "patch/PatchNames.h"
#include "tests/io/TempFolder.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each name is checked by its text alone. "a/.." is refused although it would resolve to the root
// itself, while "..a/b.." passes because its dots are part of longer names. Tab and newline are
// refused too: the journal's text form separates fields with tabs and steps with newlines, so
// "a/b\nmove" could otherwise read as the start of another step.
TEST(PatchNamesTest, RefusesNamesThatLeaveTheRoot)
{
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"bin/game.exe", true},     {"Data/", true},          {"a", true},
      {"", false},                {"/etc/passwd", false},   {"../x", false},
      {"a/../../x", false},       {"a/..", false},          {"./a", false},
      {"a//b", false},            {"a/b\nmove", false},     {"a\tb", false},
      {"..", false},              {"a/./b", false},         {"..a/b..", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Patch::IsSafeRelativeName(c.name), c.safe) << c.name;
}

// The one journal that the tests below format, damage and execute. It has steps of all four kinds
// used here, and its names match the tree that MakeOldTree writes, so a change to either needs the
// same change in the other and in ExpectNewTree.
Patch::Journal SampleJournal()
{
  using Step = Patch::JournalStep;
  Patch::Journal journal;
  journal.m_version = "1.0.2";
  // In a Move the target comes first and the staged source second. The order matters: the file in
  // Data/gone is deleted before its folder is removed, and the version file moves last, so the
  // tree carries the new version only once every other step is done.
  journal.m_steps = {
      {Step::Delete, "Data/old.bin", ""},
      {Step::Delete, "Data/gone/file", ""},
      {Step::RemoveFolder, "Data/gone", ""},
      {Step::Move, "Data/changed.bin", "Patches/PatchStaging/0"},
      {Step::Move, "Data/new/deep/file.txt", "Patches/PatchStaging/1"},
      {Step::MakeFolder, "Empty/Folder", ""},
      {Step::Move, "Profiles/game.version", "Patches/PatchStaging/version"},
  };
  return journal;
}

TEST(JournalTest, TextFormRoundTrips)
{
  const Patch::Journal journal = SampleJournal();
  Patch::Journal read;
  std::string error;
  ASSERT_TRUE(Patch::ParseJournal(Patch::FormatJournal(journal), read, error)) << error;
  EXPECT_EQ(read, journal);
}

TEST(JournalTest, RefusesCutOrUnsafeJournals)
{
  const std::string text = Patch::FormatJournal(SampleJournal());
  // The last four characters are "end" and its newline, so every line that remains is complete and
  // only the missing end marker shows that the text was cut.
  const std::string cut = text.substr(0, text.size() - 4);  // no "end"
  std::string unsafe = text;
  // Both names are 12 characters long, so only the name in the first step changes and the rest of
  // the text stays as it was formatted.
  unsafe.replace(unsafe.find("Data/old.bin"), 12, "../../etc/x1");
  for (const std::string& bad : {cut, unsafe, std::string("KRJOURNAL\t2\nversion\t1\nend\n")}) {
    Patch::Journal journal;
    std::string error;
    EXPECT_FALSE(Patch::ParseJournal(bad, journal, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// The old tree of SampleJournal with its staged files.
void MakeOldTree(const GameTree& tree)
{
  tree.Write("Data/old.bin", "old");
  tree.Write("Data/gone/file", "gone");
  tree.Write("Data/changed.bin", "before");
  // No step names this file, so it must come through with its content unchanged.
  tree.Write("Data/kept.txt", "kept");
  tree.Write("Profiles/game.version", "old version");
  tree.Write("Patches/PatchStaging/0", "after");
  // Its target folder Data/new/deep is not in the old tree, so executing the Move has to create
  // the parent folders first.
  tree.Write("Patches/PatchStaging/1", "brand new");
  tree.Write("Patches/PatchStaging/version", "new version");
}

void ExpectNewTree(const GameTree& tree)
{
  EXPECT_FALSE(fs::exists(tree / "Data/old.bin"));
  EXPECT_FALSE(fs::exists(tree / "Data/gone"));
  EXPECT_EQ(ReadWholeFile(tree / "Data/changed.bin"), "after");
  EXPECT_EQ(ReadWholeFile(tree / "Data/new/deep/file.txt"), "brand new");
  EXPECT_EQ(ReadWholeFile(tree / "Data/kept.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(tree / "Empty/Folder"));
  EXPECT_EQ(ReadWholeFile(tree / "Profiles/game.version"), "new version");
  // A finished commit clears up after itself: the journal has to go, or the next run would take
  // the commit for unfinished, and the staging folder goes with it.
  EXPECT_FALSE(Patch::HasUnfinishedCommit(tree.Root()));
  EXPECT_FALSE(fs::exists(Patch::StagingFolder(tree.Root())));
}

TEST(JournalTest, ExecutingMovesDeletesAndRemovesTheJournal)
{
  GameTree tree;
  MakeOldTree(tree);
  std::string error;
  // Writing the journal changes none of the game's files. From here on the commit counts as
  // unfinished, and RecoverInterruptedApplication carries out the steps.
  ASSERT_TRUE(Patch::WriteJournal(tree.Root(), SampleJournal(), error)) << error;
  EXPECT_TRUE(Patch::HasUnfinishedCommit(tree.Root()));
  // The same root without its last character: the answer must not depend on whether the caller's
  // path ends in a slash.
  EXPECT_TRUE(Patch::HasUnfinishedCommit(tree.Root().substr(0, tree.Root().size() - 1)));

  std::string version;
  ASSERT_TRUE(Patch::RecoverInterruptedApplication(tree.Root(), version, error)) << error;
  EXPECT_EQ(version, "1.0.2");
  ExpectNewTree(tree);
}

// A run killed before its first step, after its first move, or after its last step but before the journal
// went, is finished by the next one.
TEST(JournalTest, TheNextRunFinishesARunKilledAtAnyPoint)
{
  // The empty point forks no child: the journal is written and no step has run. The other two are
  // values of KR_PATCH_KILL_AT, at which the child dies.
  for (const char* point : {"", "commit", "committed"}) {
    SCOPED_TRACE(point);
    GameTree tree;
    MakeOldTree(tree);
    std::string error;
    ASSERT_TRUE(Patch::WriteJournal(tree.Root(), SampleJournal(), error)) << error;
    if (*point) {
      // The kill has to hit a separate process, since SIGKILL would end the test program as well.
      // The variable is set in the child only, so the recovery below runs to its end.
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::setenv("KR_PATCH_KILL_AT", point, 1);
        std::string childError;
        Patch::ExecuteJournal(tree.Root(), SampleJournal(), childError);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // If the child never reaches the point, it leaves through _exit(0) and this fails, so a
      // misspelled point cannot pass as a recovery.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      ASSERT_TRUE(Patch::HasUnfinishedCommit(tree.Root()));
    }
    std::string version;
    // After "committed" every staged file has already been moved, and the same steps still have to
    // succeed. A Move whose source is gone but whose target exists therefore counts as done.
    ASSERT_TRUE(Patch::RecoverInterruptedApplication(tree.Root(), version, error)) << error;
    EXPECT_EQ(version, "1.0.2");
    ExpectNewTree(tree);
  }
}

TEST(JournalTest, WithoutJournalAStaleStagingFolderIsRemovedAndNothingElseChanges)
{
  GameTree tree;
  MakeOldTree(tree);
  std::string version, error;
  ASSERT_TRUE(Patch::RecoverInterruptedApplication(tree.Root(), version, error)) << error;
  // The version is filled in only when a commit was finished; empty tells the caller that there
  // was none.
  EXPECT_TRUE(version.empty());
  EXPECT_FALSE(fs::exists(Patch::StagingFolder(tree.Root())));
  EXPECT_EQ(ReadWholeFile(tree / "Data/changed.bin"), "before");
  EXPECT_EQ(ReadWholeFile(tree / "Profiles/game.version"), "old version");
}

TEST(JournalTest, AMissingStagedFileWhoseTargetIsAbsentIsAnErrorAndKeepsTheJournal)
{
  GameTree tree;
  MakeOldTree(tree);
  // This target is not in the old tree either, so the new content exists nowhere. That sets it
  // apart from a Move already done, where the target is present.
  fs::remove(tree / "Patches/PatchStaging/1");
  std::string error;
  ASSERT_TRUE(Patch::WriteJournal(tree.Root(), SampleJournal(), error)) << error;
  std::string version;
  EXPECT_FALSE(Patch::RecoverInterruptedApplication(tree.Root(), version, error));
  EXPECT_NE(error.find("Data/new/deep/file.txt"), std::string::npos) << error;
  EXPECT_TRUE(Patch::HasUnfinishedCommit(tree.Root()));
  // The version file's Move is the last step and is not reached after the failure, so the tree
  // does not claim to be the new release.
  EXPECT_EQ(ReadWholeFile(tree / "Profiles/game.version"), "old version");
}

}  // namespace
