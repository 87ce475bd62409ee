// The repair's rules without a server: which files are fetched, which paths may be repaired, which files are
// the launcher's, how a file is put in place, and the locked-file question between worker and main thread.
#include "launcher/repair/RepairFile.h"
#include "launcher/repair/RepairList.h"
#include "launcher/repair/RepairMailbox.h"
#include "tests/support/GameTree.h"
#include "tests/support/ImmutableFile.h"
#include "tests/support/SmallFileSystem.h"


#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

TEST(RepairListTest, OnlyFilesWithContentAreFetched)
{
  // The middle number is the size: 0 drops an entry, 1 is enough to keep it, and the order of the
  // list is preserved.
  const std::vector<Game::RipFile> files{{"data/a.pak", 10, 4}, {"data/empty.txt", 0, 3}, {"bin/x.dll", 1, 5}};
  EXPECT_EQ(Repair::WantedFiles(files), (Strings{"data/a.pak", "bin/x.dll"}));
}

TEST(RepairListTest, PathsThatLeaveTheirFolderAreRefused)
{
  struct Case {
    const char* path;
    const char* inside;  // nullptr: refused
  };
  // ".." is allowed as long as the result stays under the root: "data/../bin/x" ends in
  // /root/bin/x, while "data/../../outside" climbs one level too far. "." and "data/" are refused
  // because they name a folder, not a file.
  const Case cases[] = {
      {"data/a.pak", "/root/data/a.pak"},
      {"data/../bin/x", "/root/bin/x"},
      {"../outside", nullptr},
      {"data/../../outside", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"data/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<fs::path> inside = Repair::PathInside("/root", c.path);
    // An empty optional equals no path, so a wrongly refused path fails the comparison instead of
    // being dereferenced.
    if (c.inside)
      EXPECT_EQ(inside, fs::path(c.inside));
    else
      EXPECT_FALSE(inside);
  }
}

TEST(RepairListTest, LauncherFilesAreFoundWhereTheLauncherInstallsThem)
{
  // The leading "Launcher/" turns into "bin/", except for the version file, which goes to
  // "Profiles/".
  const Strings installed =
      Repair::LauncherInstallPaths({{"Launcher/Launcher.exe", 5}, {"Launcher/res/page.zip", 3}, {"Launcher/game.version", 2}});
  EXPECT_EQ(installed, (Strings{"bin/Launcher.exe", "bin/res/page.zip", "Profiles/game.version"}));
  // The whole path is compared without regard to letter case, and the result is spelled as in the
  // searched list. A bare "Launcher.exe" lacks the "bin/" folder and so does not match.
  EXPECT_EQ(Repair::FindLauncherFile({"data/a.pak", "BIN/launcher.EXE"}, installed), "BIN/launcher.EXE");
  EXPECT_FALSE(Repair::FindLauncherFile({"data/a.pak", "Launcher.exe"}, installed));
}

TEST(RepairFileTest, TheRepairedFileMovesOverAReadOnlyDestination)
{
  TempFolder folder;
  const fs::path source = folder.WriteFile("new", "repaired");
  const fs::path destination = folder.WriteFile("old", "damaged");
  fs::permissions(destination, fs::perms::owner_read);
  Repair::ClearReadOnly(destination);
  // The mask leaves only the owner's write bit, so the check holds whatever other permissions are
  // set.
  EXPECT_NE(fs::status(destination).permissions() & fs::perms::owner_write, fs::perms::none);
  std::string why;
  ASSERT_TRUE(Repair::ReplaceWith(source, destination, why)) << why;
  EXPECT_EQ(ReadWholeFile(destination), "repaired");
  // The source is moved, not copied, so nothing is left under its old name.
  EXPECT_FALSE(fs::exists(source));
}

TEST(RepairFileTest, AnImmutableDestinationCannotBeReplacedAndStaysAsItWas)
{
  TempFolder folder;
  const fs::path source = folder.WriteFile("new", "repaired");
  const fs::path destination = folder.WriteFile("old", "damaged");
  // The flag makes the system refuse to rename over, write to or delete the file, which ordinary
  // permissions would not do for root.
  ASSERT_TRUE(SetImmutable(destination, true)) << "needs root and a file system with the flag";
  std::string why;
  EXPECT_FALSE(Repair::ReplaceWith(source, destination, why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(Repair::ReplaceWithEmpty(destination, why));
  // Nothing could delete the file while the flag is set, the temporary folder's cleanup included.
  // The checks above are EXPECTs so that a failing one still reaches this line.
  SetImmutable(destination, false);
  EXPECT_EQ(ReadWholeFile(destination), "damaged");
  EXPECT_EQ(ReadWholeFile(source), "repaired");
  // The two entries are the source and the destination; a third would be a leftover copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2) << "no temporary file left";
}

// The destination on another file system (a tmpfs; mounting needs root, the test is skipped without it): the
// file is copied whole, and a copy that does not fit leaves the destination as it was.
TEST(RepairFileTest, AcrossFileSystemsTheFileIsCopiedWholeOrNotAtAll)
{
  TempFolder folder;
  const fs::path other = folder / "other";
  fs::create_directories(other);
  // Declared after the temporary folder and therefore destroyed before it, while the mount point
  // still exists.
  SmallFileSystem small(other, "256k");
  if (!small.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";

  const fs::path destination = other / "file";
  WriteBytes(destination, std::string(1000, 'd'));
  std::string why;
  ASSERT_TRUE(Repair::ReplaceWith(folder.WriteFile("small", PatternBytes(100000)), destination, why)) << why;
  EXPECT_EQ(ReadWholeFile(destination), PatternBytes(100000));

  // The new file alone would fit into 256k (262144 bytes), but not beside the old one: 100000 +
  // 200000 = 300000. The failure therefore depends on the old content staying in place until the
  // copy is complete.
  EXPECT_FALSE(Repair::ReplaceWith(folder.WriteFile("large", PatternBytes(200000)), destination, why));
  EXPECT_EQ(ReadWholeFile(destination), PatternBytes(100000));
  EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1) << "no temporary file left";
}

TEST(RepairMailboxTest, TheQuestionWaitsForItsAnswerAndASecondOneIsRefused)
{
  Repair::RepairMailbox mailbox;
  EXPECT_FALSE(mailbox.Answer(true)) << "no question pending";
  // AskLockedFile blocks until it is answered, so it needs its own thread. Without
  // std::launch::async the call could be deferred until get(), and the loop below would never end.
  std::future<bool> first = std::async(std::launch::async, [&] { return mailbox.AskLockedFile("src", "dst"); });
  Repair::RepairMailbox::Report report;
  // Once Take has delivered the report, the question is known to be pending, which the checks
  // below rely on. Taking it does not answer it.
  while (!mailbox.Take(report))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(report.m_kind, Repair::RepairMailbox::Kind::kLockedFile);
  EXPECT_EQ(report.m_source, "src");
  EXPECT_EQ(report.m_destination, "dst");

  // Asked from the test's own thread: it has to return at once, because nobody else could answer
  // it.
  EXPECT_FALSE(mailbox.AskLockedFile("other", "dst")) << "counts as abort";
  // A timeout shows that refusing the second question did not release the first one.
  EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "still waiting";
  EXPECT_TRUE(mailbox.Answer(true));
  EXPECT_TRUE(first.get());
  EXPECT_FALSE(mailbox.Answer(false)) << "answered already";
}

TEST(RepairMailboxTest, AbandoningAnswersThePendingQuestionAndEveryLaterOneWithAbort)
{
  Repair::RepairMailbox mailbox;
  std::future<bool> pending = std::async(std::launch::async, [&] { return mailbox.AskLockedFile("src", "dst"); });
  Repair::RepairMailbox::Report report;
  while (!mailbox.Take(report))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Called only after the report was taken, so the worker is already waiting. Without an answer
  // from here, get() below would block forever.
  mailbox.Abandon();
  EXPECT_FALSE(pending.get());
  // No other thread is left to answer, so this returns only because the mailbox remembers that it
  // was abandoned.
  EXPECT_FALSE(mailbox.AskLockedFile("src", "dst"));
}

}  // namespace
