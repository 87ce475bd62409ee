// A session on its own (no peers): creation, adding, limits, events of a torrent that is complete on
// disk, snapshots and resume data.
#include "torrent/ResumeData.h"
#include "torrent/Torrent.h"
#include "torrent/TorrentSession.h"

#include "tests/torrent/TorrentTestSupport.h"

#include <gtest/gtest.h>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace BitTorrent {
namespace {
namespace fs = std::filesystem;
using namespace Fixtures;

class TorrentSessionTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    WriteContentFile(m_folder / "content/Pack/data/a.pak", 40000, 1);
    WriteContentFile(m_folder / "content/Pack/data/b.patch", 20000, 2);
    WriteContentFile(m_folder / "content/Pack/c.txt", 5000, 3);
    MakeTorrentFile(m_folder / "content/Pack", m_torrentFile);
    fs::create_directories(m_sessionFolder);
  }

  Strong<Torrent> AsTorrent(const Strong<ITorrent>& torrent) { return Strong<Torrent>(dynamic_cast<Torrent*>(torrent.Get())); }

  TempFolder m_folder;
  fs::path m_torrentFile = m_folder / "Pack.torrent";
  fs::path m_sessionFolder = m_folder / "session";
};

TEST_F(TorrentSessionTest, CreationNeedsAnExistingFolder)
{
  EXPECT_FALSE(CreateLocalSession(m_folder / "missing"));
  EXPECT_FALSE(CreateLocalSession(m_torrentFile));
  EXPECT_TRUE(CreateLocalSession(m_sessionFolder));
}

TEST_F(TorrentSessionTest, UnloadableTorrentFilesAddNothing)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  ASSERT_TRUE(session);
  const fs::path garbage = m_folder.WriteFile("garbage.torrent", "d4:infoi3ee");
  const fs::path empty = m_folder.WriteFile("empty.torrent", "");
  for (const fs::path& file : {garbage, empty, m_folder / "missing.torrent"})
    EXPECT_FALSE(session->AddTorrent(file)) << file;
}

TEST_F(TorrentSessionTest, ExplicitSavePathMustPassTheFileCheck)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  EXPECT_FALSE(session->AddTorrent(m_torrentFile, m_folder / "missing"));
  WriteContentFile(m_folder / "blocked/Pack/data", 10, 9);
  EXPECT_FALSE(session->AddTorrent(m_torrentFile, m_folder / "blocked"));
  EXPECT_TRUE(session->AddTorrent(m_torrentFile, m_folder / "content"));
}

TEST_F(TorrentSessionTest, AddingTheSameTorrentTwiceAnswersTheFirstTorrent)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> first = session->AddTorrent(m_torrentFile);
  ASSERT_TRUE(first);
  fs::copy_file(m_torrentFile, m_folder / "copy.torrent");
  EXPECT_EQ(session->AddTorrent(m_torrentFile), first);
  EXPECT_EQ(session->AddTorrent(m_folder / "copy.torrent", m_folder / "content"), first);
  EXPECT_EQ(dynamic_cast<TorrentSession&>(*session).GetLibrarySession().get_torrents().size(), 1u);
}

TEST_F(TorrentSessionTest, TorrentsGetTheLaunchersLimitsAndWebSeeds)
{
  const std::vector<std::string> seeds = {"http://127.0.0.1:1/a/", "http://127.0.0.1:2/b/"};
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder, seeds, 65536);
  Strong<Torrent> torrent = AsTorrent(session->AddTorrent(m_torrentFile));
  ASSERT_TRUE(torrent);
  const lt::torrent_handle& handle = torrent->GetHandle();
  EXPECT_EQ(handle.max_connections(), 100);
  // The upload cap waits until peers take data (see UploadCap).
  EXPECT_LE(handle.upload_limit(), 0);
  EXPECT_LE(handle.download_limit(), 0);
  EXPECT_TRUE(handle.flags() & lt::torrent_flags::auto_managed);
  std::set<std::string> urls = handle.url_seeds();
  for (const std::string& seed : seeds)
    EXPECT_TRUE(urls.count(seed)) << seed;
  EXPECT_EQ(handle.status(lt::torrent_handle::query_save_path).save_path, m_sessionFolder.string());
  EXPECT_EQ(torrent->GetName(), "Pack");
  EXPECT_EQ(torrent->GetWantedSize(), 65000u);
  EXPECT_EQ(torrent->GetFastResumeFile(), m_sessionFolder / "Pack.torrent.fastresume");
}

TEST_F(TorrentSessionTest, TorrentDownloadLimitPausesResumesAndLimits)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<Torrent> torrent = AsTorrent(session->AddTorrent(m_torrentFile));
  ASSERT_TRUE(torrent);
  struct Case {
    double kb;
    bool paused;
    double reported;
    int libraryLimit;  // bytes per second; 0 for "unlimited or untouched"
  } cases[] = {
      {0, true, 0, 0},        {-1, false, -1, 0},  {512, false, 512, 524288}, {0.00005, true, 0, 524288},
      {-0.00005, true, 0, 524288}, {64.5, false, 64.5, 66048}, {-3, false, -1, 0},
  };
  for (const Case& c : cases) {
    torrent->SetDownloadLimitKB(c.kb);
    EXPECT_EQ(torrent->IsPaused(), c.paused) << c.kb;
    EXPECT_DOUBLE_EQ(torrent->GetDownloadLimitKB(), c.reported) << c.kb;
    EXPECT_EQ(std::max(torrent->GetHandle().download_limit(), 0), c.libraryLimit) << c.kb;
  }
}

TEST_F(TorrentSessionTest, SessionDownloadLimitAndPause)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  lt::session& library = dynamic_cast<TorrentSession&>(*session).GetLibrarySession();
  for (auto [kb, bytes] : {std::pair{100.0, 102400}, {0.0, 0}, {2.5, 2560}, {-1.0, 0}}) {
    session->SetDownloadLimitKB(kb);
    EXPECT_EQ(library.get_settings().get_int(lt::settings_pack::download_rate_limit), bytes) << kb;
  }
  // The session answers from its own record; the library session must be in the same state.
  EXPECT_FALSE(session->IsPaused());
  session->Pause();
  EXPECT_TRUE(session->IsPaused());
  EXPECT_TRUE(library.is_paused());
  session->Resume();
  EXPECT_FALSE(session->IsPaused());
  EXPECT_FALSE(library.is_paused());
  session->SaveResumeData();
  EXPECT_TRUE(session->IsPaused()) << "a stopping session is held still";
  EXPECT_TRUE(library.is_paused());
}

TEST_F(TorrentSessionTest, CompleteTorrentSeedsAndLogsItsFinish)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, m_folder / "content");
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  torrent->SetPaused(false);
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return recorder->finished > 0; }));
  EXPECT_TRUE(std::count(recorder->states.begin(), recorder->states.end(), LibraryState::kCheckingFiles)) << "checked its files";
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return torrent->GetState() == LibraryState::kSeeding; }));

  TorrentProgress progress;
  ASSERT_TRUE(torrent->GetProgress(progress));
  EXPECT_EQ(progress.percent, 100u);
  EXPECT_EQ(progress.downloaded, 0u);
  std::vector<TorrentFileEntry> wanted;
  torrent->CollectWantedFiles(wanted);
  EXPECT_EQ(wanted.size(), 3u);

  // The session's side thread writes the lines, off the main loop.
  std::vector<std::string> log;
  auto finished = log.end();
  ASSERT_TRUE(PollUntil({session.Get()}, [&] {
    log = TorrentLogLines();
    finished = std::find(log.begin(), log.end(), ": Torrent Pack finished");
    return finished != log.end() && std::distance(finished, log.end()) > 2;
  })) << "time-stamped lines of the process's logs";
  ASSERT_NE(std::next(finished, 2), log.end());
  EXPECT_EQ(*std::next(finished, 2), ": Statistics:");
  EXPECT_TRUE(recorder->errors.empty());
}

// The main loop sleeps until the library wakes it, then polls, as the GLib loop does.
TEST_F(TorrentSessionTest, WakeCallbackBringsTheMainLoopToPoll)
{
  std::mutex lock;
  std::condition_variable woken;
  int wakes = 0;
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  session->InstallAlertHandler([&] {
    std::lock_guard guard(lock);
    ++wakes;
    woken.notify_one();
  });
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, m_folder / "content");
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  torrent->SetPaused(false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int wakeUps = 0;
  while (recorder->finished == 0) {
    std::unique_lock guard(lock);
    if (!woken.wait_until(guard, deadline, [&] { return wakes > 0; }))
      break;
    wakes = 0;
    guard.unlock();
    ++wakeUps;
    session->Poll();
  }
  EXPECT_EQ(recorder->finished, 1);
  EXPECT_GT(wakeUps, 0);
}

TEST_F(TorrentSessionTest, WantedFilesNarrowTheWantedSize)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile);
  EXPECT_EQ(torrent->SetWantedFiles({"data/a.pak", "Pack/c.txt"}), 45000u);
  EXPECT_EQ(torrent->GetWantedSize(), 45000u);
  std::vector<TorrentFileEntry> wanted;
  torrent->CollectWantedFiles(wanted);
  ASSERT_EQ(wanted.size(), 2u);
  EXPECT_EQ(wanted[0].path, "Pack/c.txt");
  EXPECT_EQ(wanted[1].path, "Pack/data/a.pak");
}

TEST_F(TorrentSessionTest, TotalsGoStaleWhenNoDataArrivesFromADeadWebSeed)
{
  // The only source is a web seed on a port where nothing listens.
  Strong<ITorrentSession> session =
      CreateLocalSession(m_sessionFolder, {"http://127.0.0.1:" + std::to_string(FreeLocalPort()) + "/"});
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile);
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  SessionTotals created;
  EXPECT_TRUE(session->GetTotals(created)) << "fresh from the creation tick";

  // Several refreshes of a torrent that downloads and gets nothing.
  PollUntil({session.Get()}, [] { return false; }, 3500);
  EXPECT_TRUE(std::count(recorder->states.begin(), recorder->states.end(), LibraryState::kDownloading)) << "downloading";
  SessionTotals stale;
  EXPECT_FALSE(session->GetTotals(stale));
  EXPECT_EQ(stale.tick, created.tick);
  EXPECT_EQ(stale.loaded, 0u);
  std::vector<PeerRecord> peers;
  EXPECT_FALSE(session->GetPeers(peers));
  EXPECT_TRUE(peers.empty());
}

TEST_F(TorrentSessionTest, SavesResumeDataIntoTheSessionFolder)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  session->SaveResumeData();
  EXPECT_TRUE(session->GetFlag()) << "nothing to save";

  Strong<ITorrentSession> second = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> torrent = second->AddTorrent(m_torrentFile);
  second->SaveResumeData();
  EXPECT_FALSE(second->GetFlag());
  // The side thread writes the file; the flag waits for it.
  ASSERT_TRUE(PollUntil({second.Get()}, [&] { return second->GetFlag(); }));
  lt::add_torrent_params saved;
  saved.ti = std::make_shared<lt::torrent_info>(m_torrentFile.string());
  EXPECT_TRUE(ApplyResumeFile(m_sessionFolder / "Pack.torrent.fastresume", saved));
  EXPECT_FALSE(fs::exists(m_sessionFolder / "Pack.torrent.fastresume.tmp"));
}

TEST_F(TorrentSessionTest, ResumeDataOfAnotherTorrentOrDamagedIsIgnored)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile);
  session->SaveResumeData();
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return session->GetFlag(); }));
  const fs::path resume = m_sessionFolder / "Pack.torrent.fastresume";

  WriteContentFile(m_folder / "other/Other.bin", 3000, 5);
  MakeTorrentFile(m_folder / "other/Other.bin", m_folder / "Other.torrent");
  auto load = [&](const fs::path& file) {
    lt::add_torrent_params params;
    params.ti = std::make_shared<lt::torrent_info>(file.string());
    params.save_path = "/nowhere";
    return params;
  };
  lt::add_torrent_params own = load(m_torrentFile);
  EXPECT_TRUE(ApplyResumeFile(resume, own));
  EXPECT_EQ(own.save_path, "/nowhere") << "the save path is the caller's";
  lt::add_torrent_params other = load(m_folder / "Other.torrent");
  EXPECT_FALSE(ApplyResumeFile(resume, other));
  lt::add_torrent_params damaged = load(m_torrentFile);
  const fs::path broken = m_folder.WriteFile("broken.fastresume", "d5:pieces");
  EXPECT_FALSE(ApplyResumeFile(broken, damaged));
  EXPECT_FALSE(ApplyResumeFile(m_folder / "none.fastresume", damaged));
}

TEST_F(TorrentSessionTest, ReleasedListenersAreNotCalled)
{
  Strong<ITorrentSession> session = CreateLocalSession(m_sessionFolder);
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, m_folder / "content");
  auto kept = MakeStrong<EventRecorder>();
  auto dropped = MakeStrong<EventRecorder>();
  auto unsubscribed = MakeStrong<EventRecorder>();
  torrent->Subscribe(kept);
  torrent->Subscribe(dropped);
  torrent->Subscribe(unsubscribed);
  torrent->Unsubscribe(unsubscribed.Get());
  dropped.Reset();
  torrent->SetPaused(false);
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return kept->finished > 0; }));
  EXPECT_EQ(unsubscribed->finished, 0);
  EXPECT_TRUE(unsubscribed->states.empty());
}

}  // namespace
}  // namespace BitTorrent
