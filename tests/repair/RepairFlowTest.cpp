// The repair through the state machine as the page drives it (50, 60, 600, 6000), against nginx on
// 127.0.0.1 serving the patch server's documents and, as the repair torrent's web seed, the whole release.
// The launcher's session keeps to this machine (torrentLocalOnly). The tests run as root, so an immutable
// file (FS_IOC_SETFLAGS) stands for a file that cannot be replaced, and a small tmpfs for a full disk.
#include "config/GlobalVar.h"
#include "launcher/states/CommandCodes.h"
#include "tests/repair/RepairRelease.h"
#include "tests/support/ImmutableFile.h"
#include "tests/support/PatchServerFlowTest.h"
#include "tests/support/SmallFileSystem.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using std::chrono_literals::operator""s;

// Each test damages the published installation, sends the page's commands and waits for the events
// they cause. m_original is the state to get back to, and nginx's log tells how much was fetched.
// Events pile up in m_window.m_calls until a helper or a test clears them, so a wait can also be
// met by an older event.
class RepairFlowTest : public PatchServerFlowTest {
protected:
  // The order matters: the version file describes the files written before it, the package is
  // published from the finished tree, and the snapshot is taken while everything is still intact,
  // version file included.
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    m_tree.Write("bin/Launcher.exe", PatternBytes(30000, 1));
    m_tree.Write("data/big.pak", PatternBytes(3000000, 2));
    m_tree.Write("data/a.pak", PatternBytes(300000, 3));
    m_tree.Write("data/b.pak", PatternBytes(200000, 4));
    m_tree.Write("data/c.pak", PatternBytes(100000, 5));
    m_tree.Write("data/ro.pak", PatternBytes(50000, 6));
    m_tree.Write("data/empty.txt", "");
    m_tree.Write("maps/m1/x.map", PatternBytes(80000, 7));
    m_tree.Write("maps/m2/y.map", PatternBytes(1500000, 8));
    m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
    ASSERT_NO_FATAL_FAILURE(RepairTest::PublishRepairPackage(m_tree, m_server.Path(), m_nginx->Url()));
    m_original = Snapshot();
  }
  // The flags must come off first: not even root can delete or change an immutable file, so the
  // temporary tree could not be removed.
  void TearDown() override
  {
    for (const std::string& path : m_immutable)
      SetImmutable(path, false);
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
  }

  // The files in the download folder.
  Strings PatchFolderFiles() const
  {
    Strings files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_params->m_patchesDir))
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), m_params->m_patchesDir).generic_string());
    // Directory iteration has no fixed order, so the list is sorted for comparison with a literal
    // one.
    std::sort(files.begin(), files.end());
    return files;
  }
  // Every file of the installation (the download folder left out) with its size and a hash of its bytes.
  std::map<std::string, std::string> Snapshot() const
  {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_tree.Root())) {
      const std::string relative = fs::relative(entry.path(), m_tree.Root()).generic_string();
      if (entry.is_regular_file() && !relative.starts_with("Patches/")) {
        const std::string bytes = ReadWholeFile(entry.path());
        // std::hash is only certain to repeat its result within one run of the program, which is
        // enough here because both snapshots of a comparison come from the same run.
        files[relative] = std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>()(bytes));
      }
    }
    return files;
  }
  // Notes the path for TearDown. A failed ASSERT leaves only this function, so callers wrap the
  // call in ASSERT_NO_FATAL_FAILURE.
  void MakeImmutable(const std::string& relative)
  {
    ASSERT_TRUE(SetImmutable(m_tree / relative, true)) << "needs root and a file system with the flag";
    m_immutable.push_back(m_tree / relative);
  }

  // The full check, then the repair request: true once the page was told the answer.
  bool CheckAndRequest()
  {
    // Drops older events, so that the waits below can only be met by this run. Each command is
    // sent after the event that ends the step before it. FullCheck.OnComplete means that damage
    // was found; for an intact installation the wait runs out and the result is false.
    m_window.m_calls.clear();
    return Command(CommandCode::FullCheckRun) && WaitForEvent("FullCheck.OnComplete", 60s) &&
           Command(CommandCode::RipRequest) && WaitForEvent("Repair.OnAnswer");
  }
  // ... then the download: true once it completed.
  bool CheckRequestAndDownload()
  {
    // Nothing is cleared between the steps, so the check's file list is still there when FailEvent
    // needs it.
    return CheckAndRequest() && Command(CommandCode::RipDownload) && WaitForEvent("Repair.OnDownloadComplete", 60s);
  }
  // The whole repair; the application's outcome event.
  std::optional<Event> Repair()
  {
    // An empty result means that a step before the application failed or that no outcome came in
    // time; the tests print the page's events to tell which.
    if (!CheckRequestAndDownload() || !Command(CommandCode::RipApply))
      return std::nullopt;
    return WaitForOutcome();
  }
  std::optional<Event> WaitForOutcome()
  {
    // Waits for either outcome at once, because waiting for success alone would use up the whole
    // time whenever the repair fails. The main loop has to run between the looks, as the work
    // reports to the page through it.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const char* name : {"Repair.OnSuccess", "Repair.OnFail"})
        if (std::optional<Event> event = FindEvent(name))
          return event;
      Platform::RunMainLoopFor(10);
    }
    return std::nullopt;
  }
  bool FullCheckPasses()
  {
    // Without this, a success reported by an earlier check would count as the answer to the new
    // one.
    m_window.m_calls.clear();
    return Command(CommandCode::FullCheckRun) && WaitForEvent("FullCheck.OnSuccess", 60s);
  }
  uint64_t SeedBytesSent() const
  {
    // The sum runs over nginx's whole log, so it covers everything since the test began; clearing
    // the page's events does not reset it.
    uint64_t bytes = 0;
    for (const TestSupport::NginxServer::Request& request : m_nginx->Requests())
      if (request.uri.starts_with("/seed/"))
        bytes += request.bytesSent;
    return bytes;
  }
  // "Repair.OnFail" with `code` and the files of the full check's list, unrepaired.
  Event FailEvent(const std::string& code) const
  {
    // The page gets the check's list back behind the code. With one damaged file the check's event
    // has 5 entries, its name and four values, and the failure has 6. The list is read from the
    // recorded events, so m_calls must not have been cleared since the check.
    Event event{"Repair.OnFail", code};
    if (std::optional<Event> complete = FindEvent("FullCheck.OnComplete"))
      event.insert(event.end(), complete->begin() + 1, complete->end());
    return event;
  }

  std::map<std::string, std::string> m_original;
  std::vector<std::string> m_immutable;
};

TEST_F(RepairFlowTest, RepairsEveryKindOfDamageFetchingOnlyWhatIsNeeded)
{
  // Six files are damaged, each in a way of its own: a changed byte, a missing file, one cut to
  // nothing, one changed and write-protected, one whose folder is gone too, and a missing empty
  // file.
  m_tree.ChangeByte("data/a.pak", 1000);
  fs::remove(m_tree / "data/b.pak");
  fs::resize_file(m_tree / "data/c.pak", 0);
  m_tree.ChangeByte("data/ro.pak", 7);
  fs::permissions(m_tree / "data/ro.pak", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::remove_all(m_tree / "maps/m1");
  fs::remove(m_tree / "data/empty.txt");

  std::optional<Event> outcome = Repair();
  ASSERT_TRUE(outcome) << testing::PrintToString(PageEvents());
  EXPECT_EQ(outcome->at(0), "Repair.OnSuccess") << testing::PrintToString(*outcome);
  for (const char* event : {"Repair.OnRequest", "App.SetDemoState", "Repair.OnDownloadStart", "Repair.OnApply",
                            "Repair.OnProgress"})
    EXPECT_TRUE(FindEvent(event)) << event;
  // Four per file, each now with code 0.
  ASSERT_EQ(outcome->size(), 1 + 4 * 6u);
  // Entry 0 is the event's name and each file has four entries, of which the first is the path and
  // the third the code. For the second file, i = 1, these are the entries 5 and 7.
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(outcome->at(1 + 4 * i + 2), "0") << outcome->at(1 + 4 * i);

  EXPECT_EQ(Snapshot(), m_original);
  EXPECT_TRUE(FullCheckPasses());
  EXPECT_EQ(PatchFolderFiles(), (Strings{"Launcher.torrent", RepairTest::kRipTorrentFile}))
      << "the package, its resume file and the library's part file are removed after the application";

  // The damaged files hold 730 000 bytes; the torrent's pieces around them are fetched, never the rest.
  const uint64_t damaged = 300000 + 200000 + 100000 + 50000 + 80000;
  // Pieces do not end where files end, so a little of the neighbouring files comes along. The
  // upper bound is 730000 + 73000 bytes and five pieces, one for each damaged file with content;
  // the lower bound holds because a file with one changed byte is fetched whole.
  const uint64_t pieces = uint64_t(RepairTest::PieceSize(m_server.Path()));
  EXPECT_GE(SeedBytesSent(), damaged);
  EXPECT_LE(SeedBytesSent(), damaged + damaged / 10 + 5 * pieces) << "piece size " << pieces;
}

TEST_F(RepairFlowTest, VersionFileRestoreReplacesOnlyTheVersionFile)
{
  // Read before the damage; the published copy has the same bytes.
  const std::string serverCopy = ReadWholeFile(m_tree / GameTree::kVersionFile);
  m_tree.Write(GameTree::kVersionFile, "not a version file");
  m_tree.ChangeByte("data/a.pak", 5);
  // Without a readable version file there is nothing to check against, so the command is refused
  // at once and no check runs.
  ASSERT_TRUE(Command(CommandCode::FullCheckRun) == false);
  EXPECT_TRUE(FindEvent("FullCheck.OnFailGameVersion"));

  ASSERT_TRUE(Command(CommandCode::RepairGameVersion));
  ASSERT_TRUE(WaitForEvent("Repair.OnGameVersionRepaired"));
  EXPECT_FALSE(FindEvent("Repair.OnAnswer"));
  EXPECT_EQ(ReadWholeFile(m_tree / GameTree::kVersionFile), serverCopy);
  // The damage to a.pak is there to show that this command does not start a repair of other files.
  EXPECT_NE(Snapshot()["data/a.pak"], m_original["data/a.pak"]) << "no other file touched";
  EXPECT_EQ(SeedBytesSent(), 0u);

  // The page's next full check reads the restored file.
  m_window.m_calls.clear();
  ASSERT_TRUE(Command(CommandCode::FullCheckRun));
  std::optional<Event> complete = WaitForEvent("FullCheck.OnComplete", 60s);
  ASSERT_TRUE(complete);
  // The event's name and four values: exactly one damaged file is left, so the restored version
  // file passes its own check.
  ASSERT_EQ(complete->size(), 5u);
  EXPECT_EQ(complete->at(1), "data/a.pak");
}

TEST_F(RepairFlowTest, AnUnsignedServerVersionFileReplacesNothing)
{
  // Replaced after publishing, so the server is reachable and the document is found; only its
  // content is wrong.
  WriteBytes(m_server / "patch" / RepairTest::kVersionFile, "forged");
  m_tree.Write(GameTree::kVersionFile, "damaged");
  EXPECT_FALSE(Command(CommandCode::FullCheckRun));
  ASSERT_TRUE(Command(CommandCode::RepairGameVersion));
  std::optional<Event> error = WaitForEvent("Repair.OnLogicError");
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, (Event{"Repair.OnLogicError", "-3"}));
  // The local file is no better than the forged one, yet it is kept: a download that fails the
  // check must not be put in its place.
  EXPECT_EQ(ReadWholeFile(m_tree / GameTree::kVersionFile), "damaged");
}

TEST_F(RepairFlowTest, ADamagedLauncherFileAsksForTheLauncherRepair)
{
  m_tree.ChangeByte("bin/Launcher.exe", 10);
  m_tree.ChangeByte("data/a.pak", 10);
  ASSERT_TRUE(CheckAndRequest());
  // The command is accepted, but its result is a request to the page. The damaged launcher file
  // takes precedence, and a.pak is not fetched either.
  ASSERT_TRUE(Command(CommandCode::RipDownload));
  EXPECT_TRUE(FindEvent("Repair.OnLauncherRepair"));
  // Gives a download that was started by mistake time to show itself before the test looks for its
  // traces.
  Platform::RunMainLoopFor(200);
  EXPECT_FALSE(FindEvent("Repair.OnDownloadStart"));
  EXPECT_EQ(SeedBytesSent(), 0u);
  EXPECT_TRUE(fs::exists(m_tree / "Patches/Launcher.torrent"));
  EXPECT_TRUE(fs::exists(fs::path(m_tree / "Patches") / RepairTest::kRipTorrentFile));
}

TEST_F(RepairFlowTest, ALockedFileIsAskedAboutAndRetriedOnceFree)
{
  m_tree.ChangeByte("data/a.pak", 1);
  m_tree.ChangeByte("data/c.pak", 1);
  // Has to follow the damage, since an immutable file can no longer be changed by the test either.
  ASSERT_NO_FATAL_FAILURE(MakeImmutable("data/a.pak"));
  ASSERT_TRUE(CheckRequestAndDownload());
  EXPECT_FALSE(Command(CommandCode::RepairElockRetry)) << "no question pending";
  ASSERT_TRUE(Command(CommandCode::RipApply));
  std::optional<Event> question = WaitForEvent("Repair.OnLockedFile", 60s);
  ASSERT_TRUE(question);
  // The source in the unpacked package comes first, then the file that could not be replaced.
  EXPECT_EQ(*question, (Event{"Repair.OnLockedFile", m_tree / "Patches/1.0.3/data/a.pak", m_tree / "data/a.pak"}));

  // Clears the first question, so that the wait below can only be met by a second one.
  m_window.m_calls.clear();
  ASSERT_TRUE(Command(CommandCode::RepairElockRetry));
  // An answer uses up the question. Until the file is tried again and found locked, neither retry
  // nor abort is accepted.
  EXPECT_FALSE(Command(CommandCode::RepairElockAbort)) << "the question was answered";
  ASSERT_TRUE(WaitForEvent("Repair.OnLockedFile", 60s)) << "still locked: asked again";

  // The path stays in m_immutable; clearing the flag a second time in TearDown changes nothing.
  ASSERT_TRUE(SetImmutable(m_tree / "data/a.pak", false));
  ASSERT_TRUE(Command(CommandCode::RepairElockRetry));
  std::optional<Event> outcome = WaitForOutcome();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->at(0), "Repair.OnSuccess");
  EXPECT_EQ(Snapshot(), m_original);
  EXPECT_FALSE(Command(CommandCode::RepairElockAbort)) << "no question pending";
}

TEST_F(RepairFlowTest, AbortAtALockedFileFailsWithCode3AndKeepsTheFile)
{
  m_tree.ChangeByte("data/a.pak", 1);
  const std::string damaged = ReadWholeFile(m_tree / "data/a.pak");
  ASSERT_NO_FATAL_FAILURE(MakeImmutable("data/a.pak"));
  ASSERT_TRUE(CheckRequestAndDownload());
  ASSERT_TRUE(Command(CommandCode::RipApply));
  ASSERT_TRUE(WaitForEvent("Repair.OnLockedFile", 60s));
  ASSERT_TRUE(Command(CommandCode::RepairElockAbort));
  std::optional<Event> outcome = WaitForOutcome();
  ASSERT_TRUE(outcome);
  // The list is the one from the full check, with its codes unchanged, because the only damaged
  // file was not repaired.
  EXPECT_EQ(*outcome, FailEvent("3"));
  EXPECT_EQ(ReadWholeFile(m_tree / "data/a.pak"), damaged);
}

TEST_F(RepairFlowTest, APackageFileThatFailsItsRecordReplacesNothing)
{
  m_tree.ChangeByte("data/a.pak", 1);
  const std::string damaged = ReadWholeFile(m_tree / "data/a.pak");
  // The server publishes a package whose file differs from the installation's signed record.
  GameTree other;
  // The copy takes the version file along, so the new package still carries the record of the
  // right content while its a.pak has other bytes.
  fs::copy(m_tree.Root(), other.Root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  other.ChangeByte("data/a.pak", 2);
  ASSERT_NO_FATAL_FAILURE(RepairTest::PublishRepairPackage(other, m_server.Path(), m_nginx->Url()));

  std::optional<Event> outcome = Repair();
  ASSERT_TRUE(outcome) << testing::PrintToString(PageEvents());
  // The download itself succeeds, as the torrent was made from the wrong file. The mismatch with
  // the version record is found only when the file is to be applied.
  EXPECT_EQ(*outcome, FailEvent("4"));
  EXPECT_EQ(ReadWholeFile(m_tree / "data/a.pak"), damaged);
}

TEST_F(RepairFlowTest, ATorrentNameLeavingTheDownloadFolderIsRefused)
{
  m_tree.ChangeByte("data/a.pak", 1);
  PatchesTree history;
  // Joining an absolute path to a folder with std::filesystem gives the absolute path alone, so
  // this name would lead to the root of the file system.
  history.m_ripTorrentFile = "/escaped.torrent";
  history.m_versionFile = RepairTest::kVersionFile;
  history.m_versions = {{"1.0.3", false, {}}};
  // The document exists on the server under that name, so the refusal comes from the name and not
  // from a failed request.
  fs::copy_file(m_server / "patch" / RepairTest::kRipTorrentFile, m_server / "patch/escaped.torrent");
  WriteBytes(m_server / "patch/PatchesHistory.xdb", Xml::WriteDocument(history));

  ASSERT_TRUE(CheckAndRequest());
  // The request before it is still answered; the name stops the flow at the download command.
  EXPECT_FALSE(Command(CommandCode::RipDownload));
  EXPECT_TRUE(FindEvent("Repair.OnError"));
  EXPECT_FALSE(fs::exists("/escaped.torrent"));
}

TEST_F(RepairFlowTest, OnlyEmptyFilesNeedNothingFromTheServer)
{
  // The file has no bytes to fetch, but the page still goes through all the steps: the download
  // reports its end without any traffic, and the application creates the file.
  fs::remove(m_tree / "data/empty.txt");
  std::optional<Event> outcome = Repair();
  ASSERT_TRUE(outcome) << testing::PrintToString(PageEvents());
  EXPECT_EQ(*outcome, (Event{"Repair.OnSuccess", "data/empty.txt", "0", "0", "0"}));
  EXPECT_TRUE(fs::exists(m_tree / "data/empty.txt"));
  EXPECT_EQ(SeedBytesSent(), 0u);
}

// The destination's folder on a small tmpfs with too little room for a copy (mounting needs root; the test is
// skipped without it): the package lies on another file system, so the file must be copied, which fails.
TEST_F(RepairFlowTest, TooLittleSpaceAtTheDestinationFailsWithCode2)
{
  const std::string vault = m_tree / "vault";
  fs::create_directories(vault);
  // Mounted before the file is written, because a mount hides what the folder held before.
  SmallFileSystem small(vault, "1m");
  if (!small.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";
  m_tree.Write("vault/v.pak", PatternBytes(600000, 9));
  m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
  ASSERT_NO_FATAL_FAILURE(RepairTest::PublishRepairPackage(m_tree, m_server.Path(), m_nginx->Url()));
  m_tree.ChangeByte("vault/v.pak", 3);
  // The file system has 1048576 bytes. The damaged file and the filler take 900000 of them, so a
  // second copy of 600000 does not fit. The filler is written after the version file and is
  // therefore not part of the release.
  m_tree.Write("vault/filler", PatternBytes(300000, 10));

  std::optional<Event> outcome = Repair();
  ASSERT_TRUE(outcome) << testing::PrintToString(PageEvents());
  EXPECT_EQ(*outcome, FailEvent("2"));
  EXPECT_EQ(fs::file_size(m_tree / "vault/v.pak"), 600000u) << "the damaged file is whole";
  // The two entries are v.pak and the filler. The copy is made beside the old file, so a failure
  // must remove the partial copy and leave the old file alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(vault), fs::directory_iterator()), 2) << "no temporary file left";
}

// The full-client download of the game flow, as the game page drives it (70, then 4001, 600, 4002): a
// progressive installation that holds only part of the release (its own version file lists that part) gets
// every file the server's version file lists.
class FullClientDownloadTest : public RepairFlowTest {
protected:
  // The server's version file is kept before the local one is rewritten. The new local file lists
  // only what is left, with the changed a.pak as it stands, so the installation agrees with its
  // own record and differs only from the server's.
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(RepairFlowTest::SetUp());
    m_serverVersion = ReadWholeFile(m_server / "patch" / RepairTest::kVersionFile);
    fs::remove_all(m_tree / "maps");
    fs::remove(m_tree / "data/big.pak");
    m_tree.ChangeByte("data/a.pak", 3);
    m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
    ASSERT_TRUE(Command(CommandCode::GameSetReady));
  }

  // The installation's outcome for the page: "Game.ExitGame" or "Game.FullInstallationFailed".
  std::optional<std::string> WaitForInstallation()
  {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Both outcomes are looked for in each turn, so a failure is returned at once and the
      // caller's comparison shows it.
      for (const char* name : {"Game.ExitGame", "Game.FullInstallationFailed"})
        if (FindEvent(name))
          return name;
      Platform::RunMainLoopFor(10);
    }
    return std::nullopt;
  }

  std::string m_serverVersion;
};

TEST_F(FullClientDownloadTest, FetchesWhatTheInstallationLacksAndInstallsTheServerVersion)
{
  ASSERT_TRUE(Command(CommandCode::FullDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnAnswer")) << testing::PrintToString(PageEvents());
  EXPECT_TRUE(FindEvent("Repair.OnRequest"));
  EXPECT_FALSE(FindEvent("Downloader.OnChecking")) << "the page's 600 starts the check";
  ASSERT_TRUE(Command(CommandCode::RipDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnDownloadComplete", 60s)) << testing::PrintToString(PageEvents());
  for (const char* event : {"Downloader.OnChecking", "Repair.OnDownloadStart"})
    EXPECT_TRUE(FindEvent(event)) << event;
  // The end of the download does not install anything; that waits for the page's next command.
  EXPECT_FALSE(FindEvent("Game.ExitGame"));

  ASSERT_TRUE(Command(CommandCode::FullDownloaded));
  EXPECT_EQ(WaitForInstallation(), "Game.ExitGame") << testing::PrintToString(PageEvents());
  EXPECT_TRUE(FindEvent("Repair.OnSuccess"));
  EXPECT_EQ(Snapshot(), m_original);
  // The local version file listed only part of the release, so it has to be replaced along with
  // the files.
  EXPECT_EQ(ReadWholeFile(m_tree / GameTree::kVersionFile), m_serverVersion);
  // Only what was missing or damaged came from the web seed.
  const uint64_t fetched = 3000000 + 1500000 + 80000 + 300000;
  EXPECT_LE(SeedBytesSent(), fetched + fetched / 10 + 4 * uint64_t(RepairTest::PieceSize(m_server.Path())));
  EXPECT_TRUE(FullCheckPasses());
}

TEST_F(FullClientDownloadTest, AnInstallationThatLacksNothingOnlyTakesTheServerVersionFile)
{
  // Every file as published; the version file is still the progressive installation's own.
  for (const auto& [path, kept] : m_original) {
    // Skipped so that the server's version file is the only thing left to install.
    if (path == GameTree::kVersionFile)
      continue;
    // SetUp removed the maps folder, and copy_file does not create folders.
    fs::create_directories(fs::path(m_tree / path).parent_path());
    // Copied from the server's folder on disk, past nginx, so the count of bytes sent stays at
    // zero.
    fs::copy_file(m_server / "seed/1.0.3" / path, m_tree / path, fs::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(Command(CommandCode::FullDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnAnswer"));
  ASSERT_TRUE(Command(CommandCode::RipDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnDownloadComplete", 60s)) << testing::PrintToString(PageEvents());
  // With nothing to fetch no download starts, yet its completion is still reported, and the page
  // can go on as usual.
  EXPECT_FALSE(FindEvent("Repair.OnDownloadStart"));
  ASSERT_TRUE(Command(CommandCode::FullDownloaded));
  EXPECT_EQ(WaitForInstallation(), "Game.ExitGame") << testing::PrintToString(PageEvents());
  EXPECT_EQ(ReadWholeFile(m_tree / GameTree::kVersionFile), m_serverVersion);
  EXPECT_EQ(Snapshot(), m_original);
  EXPECT_EQ(SeedBytesSent(), 0u);
}

TEST_F(FullClientDownloadTest, InstallingBeforeTheDownloadCompletedFails)
{
  // The command is accepted although nothing was downloaded; the failure comes as an event, not as
  // a refusal.
  ASSERT_TRUE(Command(CommandCode::FullDownloaded));
  EXPECT_EQ(WaitForInstallation(), "Game.FullInstallationFailed");
  // Removes the first failure, which would otherwise answer the second wait too.
  m_window.m_calls.clear();
  ASSERT_TRUE(Command(CommandCode::FullDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnAnswer"));
  // This time the request was answered but the download never started, which must fail just the
  // same.
  ASSERT_TRUE(Command(CommandCode::FullDownloaded));
  EXPECT_EQ(WaitForInstallation(), "Game.FullInstallationFailed");
  EXPECT_FALSE(Command(CommandCode::RipDownload)) << "the installation ended the full-client download";
  EXPECT_NE(ReadWholeFile(m_tree / GameTree::kVersionFile), m_serverVersion);
}

TEST_F(FullClientDownloadTest, AnUnsignedServerVersionFileStopsTheDownload)
{
  WriteBytes(m_server / "patch" / RepairTest::kVersionFile, "forged");
  ASSERT_TRUE(Command(CommandCode::FullDownload));
  ASSERT_TRUE(WaitForEvent("Repair.OnAnswer"));
  // The request step still reports an answer. The forged file stops the flow only here, before
  // anything is fetched.
  EXPECT_FALSE(Command(CommandCode::RipDownload));
  EXPECT_TRUE(FindEvent("Repair.OnError"));
  EXPECT_FALSE(FindEvent("Repair.OnDownloadStart"));
  // A page that goes on in spite of the error gets a failure, and the forged file does not reach
  // the installation.
  ASSERT_TRUE(Command(CommandCode::FullDownloaded));
  EXPECT_EQ(WaitForInstallation(), "Game.FullInstallationFailed");
  EXPECT_NE(ReadWholeFile(m_tree / GameTree::kVersionFile), "forged");
}

}  // namespace
