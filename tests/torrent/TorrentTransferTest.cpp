// Transfers between real peers on this machine: two sessions of our own, nginx as a web seed, aria2c as
// an independent BitTorrent client; fast resume after a stop half-way.
#include "torrent/ResumeData.h"
#include "torrent/Torrent.h"

#include "tests/support/SmallFileSystem.h"
#include "tests/torrent/TorrentTestSupport.h"

#include <gtest/gtest.h>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <cstdlib>
#include <chrono>

namespace BitTorrent {
namespace {
namespace fs = std::filesystem;
using namespace Fixtures;

// 2500000 bytes, the sum of the three files SetUp writes; the two places must change together, as
// the tests measure progress against this total.
constexpr uint64_t kPayload = 1500000 + 700000 + 300000;

// Members are destroyed in reverse order, so the seed torrent and its session go before the
// temporary folder they work in.
class TorrentTransferTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    WriteContentFile(m_folder / "www/Game-Patch/data/big.pak", 1500000, 11);
    WriteContentFile(m_folder / "www/Game-Patch/data/mid.pak", 700000, 12);
    WriteContentFile(m_folder / "www/Game-Patch/small.bin", 300000, 13);
    for (const char* folder : {"seed", "leech", "save"})
      fs::create_directories(m_folder / folder);
  }

  void MakeTorrent(const TorrentMakeOptions& options = {}) { MakeTorrentFile(Content(), m_torrentFile, options); }
  fs::path Content() const { return m_folder / "www/Game-Patch"; }
  fs::path Downloaded(const fs::path& saveFolder, const char* file) const { return saveFolder / "Game-Patch" / file; }

  // A session seeding the content where it was made.
  void StartSeeder(int uploadLimit = 0)
  {
    m_seeder = CreateLocalSession(m_folder / "seed", {}, uploadLimit);
    ASSERT_TRUE(m_seeder);
    // The save folder is the parent of the content, because the torrent's own name, Game-Patch, is
    // appended to it, as Downloaded does for the receiving side.
    m_seed = m_seeder->AddTorrent(m_torrentFile, m_folder / "www");
    ASSERT_TRUE(m_seed);
    m_seed->SetPaused(false);
    // Waiting here means a peer that connects afterwards meets a torrent that is ready to serve. A
    // failure ends only this helper, not the test that called it.
    ASSERT_TRUE(PollUntil({m_seeder.Get()}, [&] { return m_seed->GetState() == LibraryState::kSeeding; }));
  }

  uint64_t Loaded(ITorrent& torrent)
  {
    // The empty flags leave out the library's accurate download counters, so blocks of unfinished
    // pieces are not counted and the figure grows by whole pieces.
    return uint64_t(dynamic_cast<Torrent&>(torrent).GetHandle().status({}).total_wanted_done);
  }

  TempFolder m_folder;
  fs::path m_torrentFile = m_folder / "Game-Patch.torrent";
  Strong<ITorrentSession> m_seeder;
  Strong<ITorrent> m_seed;
};

TEST_F(TorrentTransferTest, DownloadsFromAnotherSessionAndLogsThePeer)
{
  MakeTorrent();
  StartSeeder();
  Strong<ITorrentSession> leecher = CreateLocalSession(m_folder / "leech");
  Strong<ITorrent> torrent = leecher->AddTorrent(m_torrentFile);
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  // Slow enough for the once-a-second refresh to see the seeder, as it would on a real line.
  torrent->SetDownloadLimitKB(1024);
  ConnectToLocalPeer(*torrent, ListenPort(*m_seeder));

  uint64_t mostLoaded = 0;
  bool sawSeeder = false;
  bool freshWhileLoading = false;
  // Both sessions are polled in one loop, as both ends of the transfer live in this process. The
  // flags are gathered with |= because each condition may hold for only a few rounds.
  bool finished = PollUntil({m_seeder.Get(), leecher.Get()}, [&] {
    SessionTotals totals;
    // Fresh totals while data arrives.
    freshWhileLoading |= leecher->GetTotals(totals) && totals.loaded > 0 && totals.loaded < kPayload;
    mostLoaded = std::max<uint64_t>(mostLoaded, totals.loaded);
    std::vector<PeerRecord> peers;
    if (leecher->GetPeers(peers))
      sawSeeder |= peers[0].address == "127.0.0.1" && !peers[0].webSeed;
    return recorder->finished > 0;
  });
  ASSERT_TRUE(finished);
  EXPECT_TRUE(freshWhileLoading);

  for (const char* file : {"data/big.pak", "data/mid.pak", "small.bin"})
    EXPECT_TRUE(SameFileContents(Content() / file, Downloaded(m_folder / "leech", file))) << file;
  EXPECT_TRUE(recorder->errors.empty());
  EXPECT_TRUE(std::count(recorder->states.begin(), recorder->states.end(), LibraryState::kDownloading)) << "reported downloading";
  EXPECT_TRUE(sawSeeder);
  EXPECT_LE(mostLoaded, kPayload);

  SessionTotals totals;
  // The finish event can arrive before the totals have caught up, so the exact figure is polled
  // for instead of read once.
  ASSERT_TRUE(PollUntil({leecher.Get()}, [&] { return leecher->GetTotals(totals) && totals.loaded == kPayload; }))
      << "loaded " << totals.loaded;
  TorrentProgress progress;
  ASSERT_TRUE(torrent->GetProgress(progress));
  EXPECT_EQ(progress.percent, 100u);
  EXPECT_GE(progress.downloaded, kPayload);

  std::vector<std::string> log = TorrentLogLines();
  bool peerLine = std::any_of(log.begin(), log.end(), [](const std::string& line) {
    // rfind with position 0 tests for a prefix. The commas on both sides of the count matter: ",
    // dl: 0," rejects a peer that sent nothing, while "dl: 100," passes.
    return line.rfind(": ip: 127.0.0.1, id:", 0) == 0 && line.find(", dl: 0,") == std::string::npos;
  });
  EXPECT_TRUE(peerLine) << "the seeder and what came from it";
}

TEST_F(TorrentTransferTest, DownloadsTheWantedFilesFromAWebSeed)
{
  MakeTorrent();
  // The server's root is the folder above Game-Patch, because a web seed request for a torrent of
  // several files adds the torrent's name and the file's path to the URL.
  NginxServer nginx(m_folder / "www");
  ASSERT_TRUE(nginx.IsReady());
  Strong<ITorrentSession> session = CreateLocalSession(m_folder / "leech", {nginx.Url()});
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, m_folder / "save");
  ASSERT_TRUE(torrent);
  // The answer is the size of the chosen files, 1500000 + 300000. The choice is made before the
  // torrent is unpaused, so that mid.pak is not requested in the meantime.
  EXPECT_EQ(torrent->SetWantedFiles({"data/big.pak", "small.bin"}), 1800000u);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  torrent->SetPaused(false);
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return recorder->finished > 0; }));

  EXPECT_TRUE(SameFileContents(Content() / "data/big.pak", Downloaded(m_folder / "save", "data/big.pak")));
  EXPECT_TRUE(SameFileContents(Content() / "small.bin", Downloaded(m_folder / "save", "small.bin")));
  EXPECT_FALSE(SameFileContents(Content() / "data/mid.pak", Downloaded(m_folder / "save", "data/mid.pak")));
  TorrentProgress progress;
  ASSERT_TRUE(torrent->GetProgress(progress));
  // The percentage is of the wanted files: it reaches 100 although the 700000 bytes of mid.pak
  // were left out.
  EXPECT_EQ(progress.percent, 100u);
  EXPECT_TRUE(recorder->errors.empty());
  // Padding entries that align files to pieces exist only in the torrent's file list and must not
  // show up on the disk.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_folder / "save"))
    EXPECT_EQ(entry.path().string().find(".pad"), std::string::npos) << entry.path();
}

// The launcher caps what it uploads to other players, never the traffic of its own downloads.
TEST_F(TorrentTransferTest, TheUploadCapHoldsWhatPeersTakeButNeverAFetch)
{
  MakeTorrent();
  {
    // The scope ends the session and nginx before the content grows and the torrent file is
    // written again.
    NginxServer nginx(m_folder / "www");
    ASSERT_TRUE(nginx.IsReady());
    Strong<ITorrentSession> session = CreateLocalSession(m_folder / "leech", {nginx.Url()}, 1024);
    Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, m_folder / "save");
    ASSERT_TRUE(torrent);
    auto recorder = MakeStrong<EventRecorder>();
    torrent->Subscribe(recorder);
    torrent->SetPaused(false);
    bool held = false;
    ASSERT_TRUE(PollUntil({session.Get()}, [&] {
      // Asked in each round, because a cap that engaged briefly and was lifted again would not
      // show at the end.
      held |= dynamic_cast<Torrent&>(*torrent).GetHandle().upload_limit() > 0;
      return recorder->finished > 0;
    }));
    EXPECT_FALSE(held) << "a fetch that uploads nothing was capped";
  }

  // More than the loopback socket buffers hold, so that what the seeder sends is held by its cap, not by them.
  WriteContentFile(Content() / "data/huge.pak", 24 << 20, 14);
  // The torrent has to describe the new file too; the payload is now 2500000 + 25165824 = 27665824
  // bytes.
  MakeTorrent();
  constexpr int kCap = 64 * 1024;
  StartSeeder(kCap);
  fs::create_directories(m_folder / "leech2");
  Strong<ITorrentSession> leecher = CreateLocalSession(m_folder / "leech2");
  ASSERT_TRUE(leecher);
  Strong<ITorrent> torrent = leecher->AddTorrent(m_torrentFile);
  ASSERT_TRUE(torrent);
  // At 500 KB/s the whole payload takes about 54 seconds, so the peer cannot finish during the
  // waits below, which come to 12 seconds at most. The rate is still nearly eight times the cap,
  // so this limit is not what holds the seeder back.
  torrent->SetDownloadLimitKB(500);
  torrent->SetPaused(false);
  ConnectToLocalPeer(*torrent, ListenPort(*m_seeder));
  const lt::torrent_handle& seed = dynamic_cast<Torrent&>(*m_seed).GetHandle();
  ASSERT_TRUE(PollUntil({m_seeder.Get(), leecher.Get()},
                        [&] { return seed.upload_limit() > 0; }, 4000))
      << "not capped; the peer has " << Loaded(*torrent);
  // The library's limit is the cap plus room for control traffic, so it may lie above 65536 but
  // not below.
  EXPECT_GE(seed.upload_limit(), kCap);
  // The time is up when the condition turns true, so `seconds` has to stay under PollUntil's
  // default timeout of 30 seconds.
  auto pollFor = [&](int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    PollUntil({m_seeder.Get(), leecher.Get()}, [&] { return std::chrono::steady_clock::now() >= end; });
  };
  // What the seeder's send buffers held when the cap engaged still goes out first. The window is long
  // enough that the rate limiter's own bursts stay well inside the margin in slow (sanitizer) builds too.
  pollFor(2);
  // Counts payload only, so protocol overhead does not blur the comparison with the cap.
  auto uploaded = [&] { return seed.status({}).total_payload_upload; };
  const int64_t before = uploaded();
  constexpr int kWindowSeconds = 6;
  pollFor(kWindowSeconds);
  // The bound below is 65536 * 6 * 3 / 2 = 589824 bytes. Without the cap, the peer's own limit
  // would let about 3072000 through in the same window.
  const int64_t sent = uploaded() - before;
  ASSERT_LT(Loaded(*torrent), kPayload + (24 << 20)) << "the peer still wants data: the cap, not the end, held it";
  EXPECT_LE(sent, int64_t(kCap) * kWindowSeconds * 3 / 2) << "the cap does not hold";
}

// A tmpfs of 1 MiB (mounting needs root; the test is skipped without it) fills up half-way.
TEST_F(TorrentTransferTest, ReportsAFullDiskAndRecoversWhenSpaceReturns)
{
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "the library turns the SIGBUS of a full mapped file into an exception inside the signal "
                  "handler, which ThreadSanitizer reports";
#endif
  MakeTorrent();
  const fs::path small = m_folder / "small-disk";
  fs::create_directories(small);
  // 1 MiB is 1048576 bytes, less than half of the payload, so the download cannot fit.
  SmallFileSystem smallDisk(small, "1m");
  if (!smallDisk.IsMounted())
    GTEST_SKIP() << "cannot mount a small file system here";

  NginxServer nginx(m_folder / "www");
  ASSERT_TRUE(nginx.IsReady());
  Strong<ITorrentSession> session = CreateLocalSession(m_folder / "leech", {nginx.Url()});
  Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile, small);
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  torrent->SetPaused(false);
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return !recorder->errors.empty(); }));
  // The condition is never true, so this simply polls for half a second more, giving a repeated
  // error or a wrong finish the chance to be recorded.
  PollUntil({session.Get()}, [] { return false; }, 500);
  EXPECT_EQ(recorder->errors, std::vector<TorrentError>{TorrentError::kDiskFull}) << "once, for the cause";
  EXPECT_NE(torrent->GetErrorText().find("/small-disk/Game-Patch/"), std::string::npos) << torrent->GetErrorText();
  EXPECT_EQ(recorder->finished, 0);

  torrent->ClearError();
  EXPECT_TRUE(torrent->GetErrorText().empty());

  // Space comes back: as the launcher does, a new session adds the torrent again, checks what is on disk
  // and completes with intact files. (The library may have dropped the web seed of the failed session.)
  ASSERT_EQ(std::system(("mount -o remount,size=16m " + small.string()).c_str()), 0);
  // The torrent and its session are released before another session opens the same session folder.
  torrent = nullptr;
  session = nullptr;
  Strong<ITorrentSession> again = CreateLocalSession(m_folder / "leech", {nginx.Url()});
  Strong<ITorrent> resumed = again->AddTorrent(m_torrentFile, small);
  ASSERT_TRUE(resumed);
  auto afterwards = MakeStrong<EventRecorder>();
  resumed->Subscribe(afterwards);
  resumed->SetPaused(false);
  ASSERT_TRUE(PollUntil({again.Get()}, [&] { return afterwards->finished > 0; }));
  EXPECT_TRUE(afterwards->errors.empty());
  // This file alone is larger than the disk was at first, so it can only be whole if the download
  // went on after the remount.
  EXPECT_TRUE(SameFileContents(Content() / "data/big.pak", Downloaded(small, "data/big.pak")));
}

TEST_F(TorrentTransferTest, ExchangesAV1TorrentWithAria2)
{
  TorrentMakeOptions v1;
  // aria2 works with v1 torrents, so the v2 part is left out.
  v1.v1Only = true;
  MakeTorrent(v1);
  // Every way of finding peers by itself is off, so the only connection is the one the test makes.
  // The stop timeout ends an aria2c whose download has stood still for 60 seconds.
  const std::vector<std::string> aria2 = {"aria2c", "--enable-dht=false", "--enable-dht6=false",
                                          "--bt-enable-lpd=false", "--enable-peer-exchange=false",
                                          "--console-log-level=error", "--summary-interval=0",
                                          "--bt-stop-timeout=60"};
  auto withArgs = [&](std::vector<std::string> extra) {
    std::vector<std::string> argv = aria2;
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  };

  // aria2c seeds the content; our session downloads it.
  {
    const uint16_t port = FreeLocalPort();
    // The integrity check makes aria2c hash the files already in place and find them complete; a
    // seed ratio of 0.0 keeps it seeding whatever it has uploaded.
    ChildProcess seeder(withArgs({"--listen-port=" + std::to_string(port), "--check-integrity=true",
                                  "--seed-ratio=0.0", "--dir=" + (m_folder / "www").string(),
                                  m_torrentFile.string()}));
    // The connection is made just once below, so aria2c has to be listening before it.
    ASSERT_TRUE(WaitForListener(port));
    Strong<ITorrentSession> session = CreateLocalSession(m_folder / "leech");
    Strong<ITorrent> torrent = session->AddTorrent(m_torrentFile);
    auto recorder = MakeStrong<EventRecorder>();
    torrent->Subscribe(recorder);
    torrent->SetPaused(false);
    ConnectToLocalPeer(*torrent, port);
    ASSERT_TRUE(PollUntil({session.Get()}, [&] { return recorder->finished > 0; }));
    EXPECT_TRUE(SameFileContents(Content() / "data/big.pak", Downloaded(m_folder / "leech", "data/big.pak")));
  }

  // Our session seeds; aria2c downloads from it and ends once it has everything.
  StartSeeder();
  const uint16_t port = FreeLocalPort();
  ChildProcess leecher(withArgs({"--listen-port=" + std::to_string(port), "--seed-time=0",
                                 "--dir=" + (m_folder / "save").string(), m_torrentFile.string()}));
  ASSERT_TRUE(WaitForListener(port));
  ConnectToLocalPeer(*m_seed, port);
  // aria2c raises no event here, so the files themselves tell when it is done. The smallest is
  // compared first, which spares reading the larger ones while it is still incomplete.
  ASSERT_TRUE(PollUntil({m_seeder.Get()}, [&] {
    return SameFileContents(Content() / "small.bin", Downloaded(m_folder / "save", "small.bin")) &&
           SameFileContents(Content() / "data/big.pak", Downloaded(m_folder / "save", "data/big.pak")) &&
           SameFileContents(Content() / "data/mid.pak", Downloaded(m_folder / "save", "data/mid.pak"));
  }));
}

// A process that is killed leaves the resume data of its last checkpoint: the next one need not check.
TEST_F(TorrentTransferTest, SavesResumeDataWhileRunning)
{
  MakeTorrent();
  StartSeeder();
  TorrentConfig config = LocalConfig();
  config.resumeCheckpointMs = 300;
  Strong<ITorrentSession> leecher = CreateTorrentSession(config, m_folder / "leech", 0);
  ASSERT_TRUE(leecher);
  Strong<ITorrent> torrent = leecher->AddTorrent(m_torrentFile);
  ASSERT_TRUE(torrent);
  // At 256 KB/s the payload takes about 9.5 seconds, time for many checkpoints 300 ms apart before
  // the download ends.
  torrent->SetDownloadLimitKB(256);
  ConnectToLocalPeer(*torrent, ListenPort(*m_seeder));
  const fs::path resumeFile = m_folder / "leech/Game-Patch.torrent.fastresume";
  lt::add_torrent_params saved;
  auto savedPieces = [&] {
    // Reset on each call, so that pieces read from an earlier checkpoint do not linger in the
    // count.
    saved = {};
    saved.ti = std::make_shared<lt::torrent_info>(m_torrentFile.string());
    // A resume file that cannot be applied, such as one not written yet, counts as no pieces, and
    // the poll goes on.
    return ApplyResumeFile(resumeFile, saved) ? std::count(saved.have_pieces.begin(), saved.have_pieces.end(), true)
                                              : 0;
  };
  ASSERT_TRUE(PollUntil({m_seeder.Get(), leecher.Get()}, [&] { return savedPieces() > 0; }, 15000))
      << "no checkpoint while " << Loaded(*torrent) << " bytes came";
  EXPECT_LT(Loaded(*torrent), kPayload) << "saved while running, not at the end";
  EXPECT_FALSE(leecher->GetFlag()) << "a checkpoint is not the stop";

  // The stop waits for its own answers, after those of any checkpoint.
  leecher->SaveResumeData();
  // Saving is only requested above; the answers are taken in by Poll, and the flag turns true once
  // they are complete.
  ASSERT_TRUE(PollUntil({leecher.Get()}, [&] { return leecher->GetFlag(); }));
  const uint64_t loadedAtStop = Loaded(*torrent);
  const int pieceSize = dynamic_cast<Torrent&>(*torrent).GetHandle().torrent_file()->piece_length();
  // One piece of slack is allowed. With pieces of 65536 bytes, 20 saved pieces cover 1310720
  // bytes, and up to 1376256 loaded bytes would pass.
  EXPECT_GE(uint64_t(savedPieces()) * pieceSize + pieceSize, loadedAtStop) << "the stop's data is the last word";
}

TEST_F(TorrentTransferTest, ResumesWithoutCheckingOrFetchingFinishedPieces)
{
  MakeTorrent();
  StartSeeder();
  uint64_t loadedAtStop = 0;
  {
    Strong<ITorrentSession> leecher = CreateLocalSession(m_folder / "leech");
    Strong<ITorrent> torrent = leecher->AddTorrent(m_torrentFile);
    torrent->SetDownloadLimitKB(256);
    EXPECT_DOUBLE_EQ(torrent->GetDownloadLimitKB(), 256);
    ConnectToLocalPeer(*torrent, ListenPort(*m_seeder));
    // A quarter is 625000 bytes, roughly two and a half seconds at this limit, which leaves plenty
    // missing for the second session.
    ASSERT_TRUE(PollUntil({m_seeder.Get(), leecher.Get()}, [&] { return Loaded(*torrent) >= kPayload / 4; }));
    ASSERT_LT(Loaded(*torrent), kPayload) << "the limit held on loopback";

    // A limit of 0 pauses: nothing more arrives.
    torrent->SetDownloadLimitKB(0);
    ASSERT_TRUE(PollUntil({m_seeder.Get(), leecher.Get()}, [&] { return torrent->IsPaused(); }));
    // Blocks received before the pause may still be on their way to the disk (slowly, in a sanitizer
    // build): the count settles first. A download that goes on never settles.
    uint64_t paused = Loaded(*torrent);
    // Ten looks of 300 ms give the count about three seconds to settle. If it never does, the
    // one-second check after the loop fails, as a running download would add some 262144 bytes in
    // that time.
    for (int look = 0; look < 10; ++look) {
      PollUntil({m_seeder.Get(), leecher.Get()}, [] { return false; }, 300);
      const uint64_t now = Loaded(*torrent);
      if (now == paused)
        break;
      paused = now;
    }
    PollUntil({m_seeder.Get(), leecher.Get()}, [] { return false; }, 1000);
    EXPECT_EQ(Loaded(*torrent), paused);

    leecher->SaveResumeData();
    ASSERT_TRUE(PollUntil({leecher.Get()}, [&] { return leecher->GetFlag(); }));
    // Read after the flag, so it is the figure the saved data has to account for.
    loadedAtStop = Loaded(*torrent);
  }
  ASSERT_TRUE(fs::exists(m_folder / "leech/Game-Patch.torrent.fastresume"));

  Strong<ITorrentSession> leecher = CreateLocalSession(m_folder / "leech");
  Strong<ITorrent> torrent = leecher->AddTorrent(m_torrentFile);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  // No peer is connected yet, so what the torrent has at this point cannot have come from the
  // network.
  ASSERT_TRUE(PollUntil({leecher.Get()}, [&] { return torrent->GetState() == LibraryState::kDownloading; }));
  EXPECT_EQ(Loaded(*torrent), loadedAtStop) << "known from the resume data";
  // Not 0, which would pause the torrent.
  torrent->SetDownloadLimitKB(-1);
  ConnectToLocalPeer(*torrent, ListenPort(*m_seeder));
  ASSERT_TRUE(PollUntil({m_seeder.Get(), leecher.Get()}, [&] { return recorder->finished > 0; }));

  // The recorder subscribed before the first poll of this session, so a check reported while
  // polling would be in its list.
  EXPECT_EQ(std::count(recorder->states.begin(), recorder->states.end(), LibraryState::kCheckingFiles), 0) << "no file check";
  TorrentProgress progress;
  ASSERT_TRUE(torrent->GetProgress(progress));
  // The piece size sets the slack below. With 700000 bytes loaded at the stop and pieces of 65536,
  // the bound is 1800000 + 262144 = 2062144, which a full download of 2500000 would exceed.
  const int pieceSize = dynamic_cast<Torrent&>(*torrent).GetHandle().torrent_file()->piece_length();
  // Blocks of the few pieces in flight at the stop may come again; finished pieces may not.
  EXPECT_LE(progress.downloaded, kPayload - loadedAtStop + 4 * uint64_t(pieceSize)) << "refetched finished pieces";
  for (const char* file : {"data/big.pak", "data/mid.pak", "small.bin"})
    EXPECT_TRUE(SameFileContents(Content() / file, Downloaded(m_folder / "leech", file))) << file;
}

}  // namespace
}  // namespace BitTorrent
