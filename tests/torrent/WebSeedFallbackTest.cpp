// The publisher's web seed as a fallback, with real sessions on 127.0.0.1 and nginx as the web seed: while
// a peer that has the whole torrent serves the download the web seed stands aside, and when that peer
// goes the web seed comes back and completes the download. A lone player whose tracker knows of no peer
// fetches from the web seed unheld.
#include "tests/support/OpenTracker.h"
#include "tests/torrent/TorrentTestSupport.h"

#include <gtest/gtest.h>
#include <libtorrent/hex.hpp>
#include <libtorrent/torrent_info.hpp>

namespace BitTorrent {
namespace {
namespace fs = std::filesystem;
using namespace Fixtures;

constexpr uint64_t kSize = 32 << 20;
constexpr uint64_t kSmallSize = 1 << 20;

TEST(WebSeedFallback, TheWebSeedStandsAsideWhileAPeerServesAndCompletesTheDownloadWhenThePeerGoes)
{
  TempFolder folder;
  const fs::path content = folder / "www/Fallback-Patch";
  WriteContentFile(content / "data.pak", kSize - kSmallSize, 21);
  WriteContentFile(content / "small.bin", kSmallSize, 22);
  const fs::path torrentFile = folder / "Fallback-Patch.torrent";
  MakeTorrentFile(content, torrentFile);
  for (const char* name : {"seed", "leech"})
    fs::create_directories(folder / name);

  // The web seed answers at 1 MiB/s and the download takes at most 2 MiB/s: left to take every source,
  // the download would get half of its data from the web seed.
  NginxServer nginx(folder / "www", "1m");
  ASSERT_TRUE(nginx.IsReady());
  auto webSeedSent = [&] {
    uint64_t sent = 0;
    for (const NginxServer::Request& request : nginx.Requests())
      sent += request.bytesSent;
    return sent;
  };

  Strong<ITorrentSession> seeder = CreateLocalSession(folder / "seed");
  ASSERT_TRUE(seeder);
  Strong<ITorrent> seed = seeder->AddTorrent(torrentFile, folder / "www");
  ASSERT_TRUE(seed);
  seed->SetPaused(false);
  ASSERT_TRUE(PollUntil({seeder.Get()}, [&] { return seed->GetState() == LibraryState::kSeeding; }));

  // While the web seed serves beside the peer, the hold (1 MiB/s) splits about evenly between the two, and
  // the peer's half is the default floor itself: whether it counts as slow is then a toss, which a loaded
  // machine loses. A floor of half that share keeps the peer clearly above it.
  TorrentConfig config = LocalConfig({nginx.Url()});
  config.webSeedFallback.peerRateFloor = 256 << 10;
  Strong<ITorrentSession> leecher = CreateTorrentSession(config, folder / "leech", 0);
  ASSERT_TRUE(leecher);
  Strong<ITorrent> torrent = leecher->AddTorrent(torrentFile);
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  torrent->SetDownloadLimitKB(2 * 1024);
  ConnectToLocalPeer(*torrent, ListenPort(*seeder));
  auto loaded = [&] {
    SessionTotals totals;
    leecher->GetTotals(totals);
    return totals.loaded;
  };
  // At five eighths the peer goes: the totals lag the library by a poll or two, and the rest must still be
  // missing when it has gone, even in a slow (sanitizer) build.
  ASSERT_TRUE(PollUntil({seeder.Get(), leecher.Get()}, [&] { return loaded() >= kSize * 5 / 8; }, 60000))
      << "loaded " << loaded();
  // The web seed serves until the peer is connected and the side thread's next look takes it out: a few
  // seconds at 1 MiB/s, more in a slow (sanitizer) build, still well under the half it takes beside a peer.
  EXPECT_LT(webSeedSent(), kSize / 5) << "the web seed served beside a peer that has everything";

  seed = nullptr;
  seeder = nullptr;
  const uint64_t sentBefore = webSeedSent();
  ASSERT_TRUE(PollUntil({leecher.Get()}, [&] { return recorder->finished > 0; }, 60000)) << "loaded " << loaded();
  // nginx logs a request when it ends, which for a range the download no longer needs is when it notices the
  // closed connection, up to a rate-limited send later.
  EXPECT_TRUE(PollUntil({leecher.Get()}, [&] { return webSeedSent() > sentBefore; }, 10000))
      << "the web seed sent nothing after the peer went";
  for (const char* file : {"data.pak", "small.bin"})
    EXPECT_TRUE(SameFileContents(content / file, folder / "leech/Fallback-Patch" / file)) << file;
  EXPECT_TRUE(recorder->errors.empty());
}

TEST(WebSeedFallback, ALonePlayerWhoseTrackerKnowsOfNoPeerFetchesUnheld)
{
  TempFolder folder;
  const fs::path content = folder / "www/Lone-Patch";
  WriteContentFile(content / "data.pak", 4 << 20, 23);
  WriteContentFile(content / "small.bin", kSmallSize, 24);
  // The tracker answers for whitelisted info hashes only; the announce URL is outside the hashed part.
  const fs::path torrentFile = folder / "Lone-Patch.torrent";
  TorrentMakeOptions options;
  options.v1Only = true;
  MakeTorrentFile(content, torrentFile, options);
  TestSupport::OpenTracker tracker({lt::aux::to_hex(lt::torrent_info(torrentFile.string()).info_hashes().v1)});
  ASSERT_TRUE(tracker.IsReady());
  options.trackers = {tracker.AnnounceUrl()};
  MakeTorrentFile(content, torrentFile, options);
  NginxServer nginx(folder / "www");
  ASSERT_TRUE(nginx.IsReady());

  // Held to the lead rate, the download would take minutes, and the wait for the tracker outlasts the test:
  // only the tracker's answer lifts the hold.
  TorrentConfig config = LocalConfig({nginx.Url()});
  config.webSeedFallback.leadRate = 16 << 10;
  config.webSeedFallback.trackerWaitMs = 3600 * 1000;
  fs::create_directories(folder / "leech");
  Strong<ITorrentSession> session = CreateTorrentSession(config, folder / "leech", 0);
  ASSERT_TRUE(session);
  Strong<ITorrent> torrent = session->AddTorrent(torrentFile);
  ASSERT_TRUE(torrent);
  auto recorder = MakeStrong<EventRecorder>();
  torrent->Subscribe(recorder);
  ASSERT_TRUE(PollUntil({session.Get()}, [&] { return recorder->finished > 0; }, 60000));
  for (const char* file : {"data.pak", "small.bin"})
    EXPECT_TRUE(SameFileContents(content / file, folder / "leech/Lone-Patch" / file)) << file;
  EXPECT_TRUE(recorder->errors.empty());
}

}  // namespace
}  // namespace BitTorrent
