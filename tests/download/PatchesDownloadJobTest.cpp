// The patch download job against a session of the test's own: its start (torrent files, the "_1" rule),
// the status word and its reports, the speed management, the completion and the CumulativePatch.
#include "config/ConfigKeys.h"
#include "launcher/download/PatchesDownloadFunctor.h"
#include "launcher/download/PrePatchMode.h"
#include "launcher/states/FlowSettings.h"
#include "platform/GameProcess.h"
#include "platform/SpawnedProcess.h"
#include "tests/download/FakeTorrentSession.h"
#include "tests/io/TempFolder.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/support/SmallFileSystem.h"
#include "torrent/TorrentMaker.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace PatchesDownload {
namespace {
namespace fs = std::filesystem;
using namespace TorrentsBased;
using TorrentsBased::Fixtures::FakeTorrent;
using TorrentsBased::Fixtures::FakeTorrentSession;
using Strings = std::vector<std::string>;
using BitTorrent::LibraryState;

// In the order a torrent lists them.
std::vector<BitTorrent::TorrentFileEntry> PatchFiles(const std::string& name)
{
  // The wanted files add up to 3000 + 100 + 200 = 3300 bytes; with the "_1" file of 40000 it is
  // 43300. The size checks below rest on these sums.
  return {{name + "/data.patch", 3000}, {name + "/data_1.patch", 40000}, {name + "/DudeVuvodud.exe", 100},
          {name + "/game.version", 200}};
}

// Session, patch list, folder and window belong to the fixture and are shared by the jobs a test
// makes. Tests that loop over cases therefore clear the window's calls before the part they check.
class PatchesDownloadJobTest : public testing::Test {
protected:
  void SetUp() override
  {
    Config::LinkKeyTable();
    // The channel reserve and the pre-patch mode are global and outlive a test, so values left by
    // an earlier one are reset here.
    FlowSettings::ReserveChannelRate() = 0;
    GetPrePatchMode() = {};
    for (const char* version : {"1.0.2", "1.0.3"}) {
      // The key is the bare file name, because the fake session looks up the last component of the
      // path. The patch itself names the torrent "torrents/1.0.2.torrent".
      m_session->m_torrents[std::string(version) + ".torrent"] = MakeStrong<FakeTorrent>(version, PatchFiles(version));
      m_patches->m_patches.push_back(MakeStrong<PatchInfo>(version, PatchInfo::kRoutePatch,
                                                           std::string("torrents/") + version + ".torrent",
                                                           TorrentOf(version)));
    }
  }

  // A real torrent of the patch's files (the job reads which files a torrent holds before adding it).
  std::string TorrentOf(const std::string& version)
  {
    const fs::path content = m_temp / ("content/" + version);
    fs::create_directories(content);
    // Writes files of the listed sizes, so that the torrent made from them agrees with the
    // FakeTorrent registered for the same version.
    for (const BitTorrent::TorrentFileEntry& file : PatchFiles(version))
      m_temp.WriteFile("content/" + file.path, std::string(file.size, 'p'));
    BitTorrent::TorrentMakeOptions options;
    options.v1Only = true;
    const BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(content, options);
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_FALSE(made.data.empty()) << made.error;
    return std::string(made.data.begin(), made.data.end());
  }

  Strong<PatchesDownloadFunctor> MakeJob()
  {
    return MakeStrong<PatchesDownloadFunctor>(MakeStrong<PatchesDownloadView>(&m_window), m_session, m_patches,
                                              m_folder);
  }
  // Uses at(), so a version that is not registered throws instead of inserting a null torrent into
  // the session's map.
  FakeTorrent& Torrent(const char* version) { return *m_session->m_torrents.at(std::string(version) + ".torrent"); }
  void ResumeAll()
  {
    // Raises the event without touching the fake's own m_paused or m_state; what changes is what
    // the listeners make of it.
    for (auto& [name, torrent] : m_session->m_torrents)
      torrent->Raise([](BitTorrent::ITorrentListener& listener) { listener.OnTorrentResumed(); });
  }

  Strings Names() const
  {
    Strings names;
    for (const PageCall& call : m_window.m_calls)
      names.push_back(call.m_args.at(0));
    return names;
  }
  std::vector<Strings> Calls(const std::string& name) const
  {
    std::vector<Strings> calls;
    // The first argument of a page call is the event's name. It selects the call here and is
    // dropped from the returned arguments.
    for (const PageCall& call : m_window.m_calls)
      if (call.m_args.at(0) == name)
        calls.emplace_back(call.m_args.begin() + 1, call.m_args.end());
    return calls;
  }
  void WritePayload(const std::string& path)
  {
    // WriteFile takes a path relative to m_temp, hence the "Patches/" prefix that corresponds to
    // m_folder.
    fs::create_directories((m_folder / path).parent_path());
    m_temp.WriteFile("Patches/" + path, "x");
  }

  TempFolder m_temp;
  // Initialized from m_temp, which must stay declared before it.
  fs::path m_folder = m_temp / "Patches";
  FakeMainWindow m_window;
  Strong<FakeTorrentSession> m_session = MakeStrong<FakeTorrentSession>();
  Strong<PatchInfos> m_patches = MakeStrong<PatchInfos>();
};

// Follows one job from start to result: torrent files written, wanted files chosen, progress
// reported, both torrents finished, resume data awaited, skipped files deleted. The steps depend
// on each other, so their order matters.
TEST_F(PatchesDownloadJobTest, DownloadsTheRouteWithoutTheSkippedFilesAndAssemblesTheResult)
{
  Strong<PatchesDownloadFunctor> job = MakeJob();
  ASSERT_TRUE(job->Start(false));
  EXPECT_EQ(ReadWholeFile(m_folder / "torrents/1.0.2.torrent"), m_patches->m_patches[0]->m_torrent);
  EXPECT_EQ(ReadWholeFile(m_folder / "torrents/1.0.3.torrent"), m_patches->m_patches[1]->m_torrent);
  EXPECT_EQ(m_session->m_added, (std::vector<fs::path>{m_folder / "torrents/1.0.2.torrent", m_folder / "torrents/1.0.3.torrent"}));
  // The names keep the version folder and the torrent's order; data_1.patch is the one left out.
  EXPECT_EQ(Torrent("1.0.2").m_wantedNames, (Strings{"1.0.2/data.patch", "1.0.2/DudeVuvodud.exe", "1.0.2/game.version"}));
  EXPECT_EQ(job->GetSkippedFiles(), (Strings{"1.0.2/data_1.patch", "1.0.3/data_1.patch"}));
  EXPECT_EQ(job->GetTotalSize(), 2u * 3300);
  EXPECT_FALSE(Torrent("1.0.3").m_paused);
  EXPECT_TRUE(m_session->m_wake) << "the library wakes the main loop";
  EXPECT_EQ(Names(), (Strings{"Patching.OnDownloadStart"}));
  EXPECT_TRUE(m_window.m_exitTerminates);

  ResumeAll();
  EXPECT_EQ(job->GetStatus(), kActiveAgain);
  Torrent("1.0.2").ReportState(LibraryState::kDownloading);
  EXPECT_EQ(job->GetStatus(), kDownloading);
  // 3300 of the 2 * 3300 = 6600 wanted bytes give the 50 percent expected below. The second
  // figure, 7, reaches the page as the last argument.
  m_session->m_totals = {3300, 7, 1000, 20, 1, 123};
  job->Tick(2000);
  EXPECT_EQ(Calls("Downloader.OnProgress"), (std::vector<Strings>{{"50", "3300", "6600", "1000", "20", "7"}}));

  // data_1.patch is written although it is not wanted, so that its deletion at completion can be
  // seen. game.version is held back until after the torrents have finished.
  for (const char* version : {"1.0.2", "1.0.3"})
    for (const char* file : {"DudeVuvodud.exe", "data.patch", "data_1.patch"})
      WritePayload(std::string(version) + "/" + file);
  Torrent("1.0.2").Finish();
  EXPECT_EQ(job->GetStatus(), kDownloading) << "one of two";
  Torrent("1.0.3").Finish();
  EXPECT_EQ(job->GetStatus(), kAllFinished);
  EXPECT_FALSE(job->GetResult()) << "the files are listed once they are on disk";

  m_window.m_calls.clear();
  // Two ticks with the resume data still outstanding must lead to a single save request and no
  // page event.
  job->Tick(2000);
  job->Tick(2000);
  EXPECT_EQ(m_session->m_saveRequests, 1);
  EXPECT_TRUE(m_window.m_calls.empty()) << "waits for the resume data";
  // The library writes the last pieces from its disk cache before it saves the resume data.
  for (const char* version : {"1.0.2", "1.0.3"})
    WritePayload(std::string(version) + "/game.version");
  // The fake returns this through GetFlag. Setting it lets the next tick complete the job, so the
  // last payload files have to be on disk before it.
  m_session->m_resumeDataSaved = true;
  job->Tick(2000);
  EXPECT_EQ(Names(), (Strings{"Patching.OnDownloadComplete"}));
  EXPECT_FALSE(m_window.m_exitTerminates);
  EXPECT_FALSE(fs::exists(m_folder / "1.0.2/data_1.patch"));
  EXPECT_TRUE(fs::exists(m_folder / "1.0.2/data.patch"));

  ASSERT_TRUE(job->GetResult());
  const CumulativePatch& result = *job->GetResult();
  // Both patches bring a DudeVuvodud.exe; the result takes the one from 1.0.3, the later entry in
  // the list.
  EXPECT_EQ(result.m_toolPath, (m_folder / "1.0.3/DudeVuvodud.exe").generic_string()) << "the later tool";
  ASSERT_EQ(result.m_patches.size(), 2u);
  EXPECT_EQ(result.m_patches[0].m_version, "1.0.2");
  EXPECT_EQ(result.m_patches[0].m_gameVersionFile, (m_folder / "1.0.2/game.version").generic_string());
  EXPECT_EQ(result.m_patches[0].m_patchFiles, (Strings{(m_folder / "1.0.2/data.patch").generic_string()}));
  EXPECT_EQ(result.m_patches[1].m_version, "1.0.3");
}

TEST_F(PatchesDownloadJobTest, AFullDownloadWantsEveryFile)
{
  Strong<PatchesDownloadFunctor> job = MakeJob();
  ASSERT_TRUE(job->Start(true));
  EXPECT_TRUE(Torrent("1.0.2").m_wantedNames.empty()) << "nothing left out";
  EXPECT_TRUE(job->GetSkippedFiles().empty());
  // 3000 + 40000 + 100 + 200 = 43300 for each patch. The fake starts with all files wanted,
  // whereas a call of SetWantedFiles with an empty list would have brought the size to 0.
  EXPECT_EQ(job->GetTotalSize(), 2u * 43300);
}

TEST_F(PatchesDownloadJobTest, StartFailuresReachThePageOnTheFirstTick)
{
  // One way for the start to fail before a torrent is added, with the page event it has to end in.
  struct Case {
    const char* name;
    std::vector<std::string> torrentFiles;  // one patch each; none: an empty list
    const char* event;
  };
  const Case cases[] = {
      {"empty list", {}, "Patching.OnTorrentError"},
      {"absolute name", {"/tmp/evil.torrent"}, "Patching.OnTorrentError"},
      {"name leaving the folder", {"torrents/../../evil.torrent"}, "Patching.OnTorrentError"},
      {"empty name", {""}, "Patching.OnTorrentError"},
      // A file stands where the torrent's folder would be made.
      {"unwritable", {"blocked/1.0.2.torrent"}, "Launcher.OnAccessRightsError"},
  };
  fs::create_directories(m_folder);
  // A regular file named "blocked" makes it impossible to create a folder of that name, which the
  // last case needs for its torrent file.
  m_temp.WriteFile("Patches/blocked", "a file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_window.m_calls.clear();
    // The list object is shared with the jobs, so it is emptied and refilled in place before this
    // case's job is made.
    m_patches->m_patches.clear();
    for (const std::string& name : c.torrentFiles)
      m_patches->m_patches.push_back(MakeStrong<PatchInfo>("1.0.2", PatchInfo::kRoutePatch, name, "bytes"));
    Strong<PatchesDownloadFunctor> job = MakeJob();
    EXPECT_FALSE(job->Start(false));
    EXPECT_TRUE(m_window.m_calls.empty()) << "only after the start returned";
    // The first tick delivers the event and the second shows that it is not repeated.
    job->Tick(10);
    job->Tick(10);
    EXPECT_EQ(Names(), Strings{c.event}) << "once";
  }
  EXPECT_FALSE(fs::exists(m_temp.Path().parent_path() / "evil.torrent"));
  EXPECT_FALSE(fs::exists("/tmp/evil.torrent"));
  // The fake records an add even when it answers null, so an empty list means that none of the
  // cases got as far as the session.
  EXPECT_TRUE(m_session->m_added.empty());
}

TEST_F(PatchesDownloadJobTest, ATorrentThatCannotBeAddedFailsTheStart)
{
  // With this entry gone the session answers null for the second torrent, while the first is still
  // added.
  m_session->m_torrents.erase("1.0.3.torrent");
  Strong<PatchesDownloadFunctor> job = MakeJob();
  EXPECT_FALSE(job->Start(false));
  // No tick has run here: this failure is reported during Start, unlike those found before a
  // torrent is added.
  EXPECT_EQ(Names(), Strings{"Patching.OnTorrentError"});
  // Both attempts count, the failed one too, because the fake records the path before its lookup.
  EXPECT_EQ(m_session->m_added.size(), 2u);
  EXPECT_FALSE(m_window.m_exitTerminates);
}

TEST_F(PatchesDownloadJobTest, TorrentStatesMoveTheStatusAndTellThePage)
{
  // A library state fed to a job in a given status, with the page events and the status that must
  // follow.
  struct Case {
    LibraryState state;
    int32_t statusBefore;  // kWaiting, or kDownloading after the state "downloading"
    Strings events;
    int32_t statusAfter;
  };
  const Case cases[] = {
      {LibraryState::kCheckingFiles, kWaiting, {"Downloader.OnChecking"}, kWaiting},
      {LibraryState::kCheckingResumeData, kDownloading, {"Downloader.OnChecking"}, kDownloading},
      {LibraryState::kDownloadingMetadata, kWaiting, {"Downloader.OnConnecting"}, kWaiting},
      {LibraryState::kAllocating, kDownloading, {}, kDownloading},
      {LibraryState::kDownloading, kWaiting, {}, kDownloading},
      {LibraryState::kQueuedForChecking, kWaiting, {}, kWaiting},
      {LibraryState::kSeeding, kDownloading, {}, kDownloading},
      {LibraryState(9), kWaiting, {"Patching.OnTorrentError"}, kWaiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    Strong<PatchesDownloadFunctor> job = MakeJob();
    ASSERT_TRUE(job->Start(false));
    // A job that has just started is in kWaiting, so the cases that begin in kDownloading need
    // this extra state first.
    if (c.statusBefore == kDownloading)
      job->OnTorrentState(LibraryState::kDownloading);
    m_window.m_calls.clear();
    // Called on the job directly, so the states kept by the fake torrents do not change.
    job->OnTorrentState(c.state);
    EXPECT_EQ(Names(), c.events);
    EXPECT_EQ(job->GetStatus(), c.statusAfter);
  }
}

// The first error decides the event. Neither a second error from the other torrent nor a later
// "downloading" state may replace or clear it.
TEST_F(PatchesDownloadJobTest, TorrentErrorsEndTheJobOnTheNextTick)
{
  struct Case {
    BitTorrent::TorrentError error;
    const char* event;
  };
  const Case cases[] = {{BitTorrent::TorrentError::kDiskFull, "Launcher.OnDiskSpaceError"},
                        {BitTorrent::TorrentError::kAccessDenied, "Launcher.OnAccessRightsError"},
                        {BitTorrent::TorrentError::kOther, "Patching.OnTorrentError"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Strong<PatchesDownloadFunctor> job = MakeJob();
    ASSERT_TRUE(job->Start(false));
    Torrent("1.0.2").ReportState(LibraryState::kDownloading);
    m_window.m_calls.clear();
    Torrent("1.0.2").Raise([&](BitTorrent::ITorrentListener& listener) { listener.OnTorrentError(c.error); });
    // In the first two cases this error stands for a different event than the first one, so it
    // would show if the later error won.
    Torrent("1.0.3").Raise(
        [](BitTorrent::ITorrentListener& listener) { listener.OnTorrentError(BitTorrent::TorrentError::kOther); });
    Torrent("1.0.2").ReportState(LibraryState::kDownloading);
    job->Tick(2000);
    job->Tick(2000);
    EXPECT_EQ(Names(), Strings{c.event}) << "the first failure, once";
    EXPECT_FALSE(m_window.m_exitTerminates);
  }
}

TEST_F(PatchesDownloadJobTest, ReportsTheTwentyLargestPeersAndTheirLoss)
{
  // 5 GiB, beyond 32 bits, so that the percentage and the cut-off counters can be told apart.
  const uint64_t big = uint64_t(5) << 30;
  m_session->m_torrents["1.0.2.torrent"] =
      MakeStrong<FakeTorrent>("1.0.2", std::vector<BitTorrent::TorrentFileEntry>{{"1.0.2/big.patch", big}});
  Strong<PatchesDownloadFunctor> job = MakeJob();
  // Every file: the torrent file on disk does not list the big one.
  ASSERT_TRUE(job->Start(true));
  Torrent("1.0.2").ReportState(LibraryState::kDownloading);
  for (int i = 0; i < 21; ++i)
    m_session->m_peers.push_back({"10.0.0." + std::to_string(i), 6881, "xx", uint64_t(i) * 1000, 5, 10, 20, false});
  // Counters above 4 GiB reach the page modulo 2^32.
  m_session->m_totals = {(uint64_t(1) << 32) + 5, (uint64_t(1) << 32) + 9, 300, 40, 21, 1000};
  m_window.m_calls.clear();
  job->Tick(2000);
  ASSERT_EQ(Calls("Downloader.OnProgress").size(), 1u);
  // 5368709120 + 43300 = 5368752420, which becomes 1073785124 modulo 2^32.
  const std::string total = std::to_string(uint32_t(big + 43300));
  // The percentage comes from the full counters: 4294967301 of 5368752420 is just under 80 and is
  // cut to 79. The truncated values, 5 of 1073785124, would give 0.
  EXPECT_EQ(Calls("Downloader.OnProgress")[0], (Strings{"79", "5", total, "300", "40", "9"}));
  const std::vector<Strings> peers = Calls("Downloader.OnPeersInfo");
  ASSERT_EQ(peers.size(), 1u);
  ASSERT_EQ(peers[0].size(), 20u * 5);
  EXPECT_EQ((Strings{peers[0].begin(), peers[0].begin() + 5}), (Strings{"10.0.0.20", "20000", "10", "5", "20"}));
  // Five values for each peer, so index 19 * 5 is the address of the twentieth and last one.
  EXPECT_EQ(peers[0][19 * 5], "10.0.0.1") << "the smallest left out";

  // The same snapshot, no longer fresh: quiet until more than 20 s have passed.
  m_session->m_fresh = false;
  // 1.0.3 is left in kCheckingFiles, which the OnChecking expected below corresponds to; the
  // report from 1.0.2 comes after it.
  Torrent("1.0.3").ReportState(LibraryState::kCheckingFiles);
  Torrent("1.0.2").ReportState(LibraryState::kDownloading);
  m_window.m_calls.clear();
  // Exactly 20000 ms is still quiet. The one millisecond of the next tick takes the sum past the
  // limit.
  job->Tick(20000);
  EXPECT_TRUE(m_window.m_calls.empty());
  job->Tick(1);
  EXPECT_EQ(Names(), (Strings{"Downloader.OnPeersLost", "Downloader.OnProgress", "Downloader.OnChecking"}));
  // The byte counts stay as last known, while the two rates are shown as 0.
  EXPECT_EQ(Calls("Downloader.OnProgress")[0], (Strings{"79", "5", total, "0", "0", "9"}));
}

TEST_F(PatchesDownloadJobTest, AReservedChannelLimitsTheDownloadAfterAPause)
{
  Strong<PatchesDownloadFunctor> job = MakeJob();
  ASSERT_TRUE(job->Start(false));
  // back() needs at least one entry, so this also relies on Start having set a limit, with -1 for
  // none.
  EXPECT_EQ(m_session->m_limits.back(), -1) << "no channel reserved: no limit";
  ResumeAll();
  m_session->m_totals.downloadRate = 60 * 1024;
  FlowSettings::ReserveChannelRate() = 50;
  job->Tick(2000);
  EXPECT_EQ(m_session->m_limits.back(), 20);
  // The fake's Pause just sets a flag and counts, so the torrents' paused events have to be raised
  // by hand afterwards, and their resumed events likewise.
  EXPECT_TRUE(m_session->m_paused);
  // The pause stops the torrents; the next tick resumes the session, which resumes them.
  for (auto& [name, torrent] : m_session->m_torrents)
    torrent->Raise([](BitTorrent::ITorrentListener& listener) { listener.OnTorrentPaused(); });
  EXPECT_EQ(job->GetStatus(), kWaiting);
  job->Tick(2000);
  EXPECT_FALSE(m_session->m_paused);
  EXPECT_EQ(m_session->m_limits.back(), 20);
  ResumeAll();
  EXPECT_EQ(job->GetStatus(), kActiveAgain);

  FlowSettings::ReserveChannelRate() = 0;
  job->Tick(2000);
  EXPECT_EQ(m_session->m_limits.back(), -1);
  // Lifting the limit does not pause the session again; the one pause is from when the limit came
  // in.
  EXPECT_EQ(m_session->m_pauses, 1);
}

// Takes the pre-patch limit through 0, 30 and none, with a sleep process published as the game.
// The limit must hold while that process runs and be lifted once it has ended.
TEST_F(PatchesDownloadJobTest, ALimitOfZeroBesideTheGameHoldsTheSessionStill)
{
  GetPrePatchMode().m_active = true;
  std::string error;
  std::shared_ptr<Platform::SpawnedProcess> game =
      Platform::SpawnedProcess::Start({"/bin/sleep", {"30"}, {}, ""}, &error);
  ASSERT_TRUE(game) << error;
  // Published before the start, because the limit of 0 must already hold the session when Start
  // returns.
  Platform::PublishGameProcess(game);
  Strong<PatchesDownloadFunctor> job = MakeJob();
  GlobalVar("prepatch_limit_run").Set(0.0f);
  ASSERT_TRUE(job->Start(false));
  EXPECT_TRUE(m_session->m_paused);
  GlobalVar("prepatch_limit_run").Set(30.0f);
  job->Tick(2000);
  EXPECT_FALSE(m_session->m_paused);
  EXPECT_EQ(m_session->m_limits.back(), 30);
  ::kill(game->GetPid(), SIGKILL);
  // The kill takes effect asynchronously. Without waiting for the exit, the tick below could still
  // find the game running and keep the limit of 30.
  while (game->Poll().m_kind == Platform::ProcessExit::Kind::Running)
    ::usleep(10000);
  ResumeAll();
  job->Tick(2000);
  EXPECT_EQ(m_session->m_limits.back(), -1);
  GetPrePatchMode() = {};
}

TEST_F(PatchesDownloadJobTest, AFullDiskStandsAgainstLaterResumes)
{
  Strong<PatchesDownloadFunctor> job = MakeJob();
  ASSERT_TRUE(job->Start(false));
  m_window.m_calls.clear();
  // The job's disk is this test's temporary folder, which has more than 4 MiB free; the alarm comes from
  // a torrent that found it full.
  Torrent("1.0.2").Raise(
      [](BitTorrent::ITorrentListener& listener) { listener.OnTorrentError(BitTorrent::TorrentError::kDiskFull); });
  // Without the alarm these events would move the job to kActiveAgain, as in the tests above; here
  // the failure must stay.
  ResumeAll();
  EXPECT_EQ(job->GetStatus(), kDiskSpaceFailure);
}

TEST_F(PatchesDownloadJobTest, AnyTorrentFailureOnAFullDiskIsTheDiskAlarm)
{
  // The folder has to exist before a file system can be mounted on it.
  fs::create_directories(m_folder);
  SmallFileSystem small(m_folder, "8m");
  if (!small.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";
  Strong<PatchesDownloadFunctor> job = MakeJob();
  ASSERT_TRUE(job->Start(false));
  m_window.m_calls.clear();
  // Written after Start, so that the job begins with room. 6 MiB of the 8 leave at most 2 MiB
  // free, and the kOther error must then be reported as a full disk.
  m_temp.WriteFile("Patches/filler", std::string(6 << 20, 'f'));
  Torrent("1.0.2").Raise(
      [](BitTorrent::ITorrentListener& listener) { listener.OnTorrentError(BitTorrent::TorrentError::kOther); });
  job->Tick(2000);
  EXPECT_EQ(Names(), Strings{"Launcher.OnDiskSpaceError"});
}

// Drives the view alone, without job or session. Idle time counts towards the timeout only once
// everything is loaded, and the timeout is reported once.
TEST(PatchesDownloadViewTest, CompletionTimeOutAfterEverythingIsLoaded)
{
  // This test does not use the fixture, so it resets the global pre-patch mode itself.
  GetPrePatchMode() = {};
  FakeMainWindow window;
  auto view = MakeStrong<PatchesDownloadView>(&window);
  view->OnIdle(400000);
  EXPECT_TRUE(window.m_calls.empty()) << "not everything loaded";
  view->SetAllLoaded(10, 10);
  // Exactly 300000 ms is not yet too long; the next millisecond is. The 400000 from before
  // everything was loaded do not count.
  view->OnIdle(300000);
  EXPECT_TRUE(window.m_calls.empty());
  view->OnIdle(1);
  view->OnIdle(400000);
  ASSERT_EQ(window.m_calls.size(), 1u) << "once";
  EXPECT_EQ(window.m_calls[0].m_args, Strings{"Patching.OnDownloadCompleteTimeout"});

  // Loading again restarts the count; a completion ends it.
  auto completed = MakeStrong<PatchesDownloadView>(&window);
  completed->SetAllLoaded(10, 10);
  completed->OnIdle(200000);
  // Falling back to 9 of 10 discards the 200000 ms gathered so far. Added to the 200000 that
  // follow, they would pass the limit of 300000.
  completed->SetAllLoaded(9, 10);
  completed->OnIdle(1);
  completed->SetAllLoaded(10, 10);
  completed->OnIdle(200000);
  completed->OnComplete();
  // Together with the previous 200000 this would exceed the limit, and a timeout sent now would be
  // the last call instead of the completion.
  completed->OnIdle(200000);
  EXPECT_EQ(window.m_calls.back().m_args, Strings{"Patching.OnDownloadComplete"});
}

}  // namespace
}  // namespace PatchesDownload
