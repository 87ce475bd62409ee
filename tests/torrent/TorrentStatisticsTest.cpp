/*
 * Checks the report on finished torrents: peer lists go into Record one refresh at a time, and
 * FinishReport turns what has gathered into log lines. One test feeds two refreshes with a
 * changing set of peers, the other feeds none.
 */
#include "torrent/TorrentStatistics.h"

#include <gtest/gtest.h>

namespace BitTorrent {
namespace {

PeerRecord Peer(const char* address, uint16_t port, const char* client, uint64_t down, uint64_t up)
{
  PeerRecord peer;
  peer.address = address;
  peer.port = port;
  peer.client = client;
  peer.downloaded = down;
  peer.uploaded = up;
  return peer;
}

TEST(TorrentStatistics, ReportsEveryPeerSeenWithItsLastCounts)
{
  TorrentStatistics statistics;
  statistics.Record({Peer("10.0.0.1", 6881, "libtorrent 2.0.8.0", 100, 5), Peer("10.0.0.2", 6969, "aria2/1.36.0", 7, 0)});
  // The first peer is gone by the next refresh; its last counts stay. The second one went on.
  statistics.Record({Peer("10.0.0.2", 6969, "aria2/1.36.0", 4096, 12)});

  // The counts of a peer seen again replace its earlier ones: 7 and then 4096 give 4096, not 4103.
  EXPECT_EQ(statistics.FinishReport("Patch-7"),
            (std::vector<std::string>{"Torrent Patch-7 finished", "Statistics:",
                                      "ip: 10.0.0.1, id:libtorrent 2.0.8.0, dl: 100, up: 5",
                                      "ip: 10.0.0.2, id:aria2/1.36.0, dl: 4096, up: 12"}));
}

TEST(TorrentStatistics, NoPeersGiveTheTwoHeaderLines)
{
  EXPECT_EQ(TorrentStatistics().FinishReport("x"), (std::vector<std::string>{"Torrent x finished", "Statistics:"}));
}

}  // namespace
}  // namespace BitTorrent
