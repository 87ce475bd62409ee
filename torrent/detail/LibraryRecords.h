#pragma once
// Conversions from the library's peer and status records to the launcher's records.

#include "torrent/TorrentRecords.h"

#include <libtorrent/peer_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <vector>

namespace BitTorrent::Detail {

std::vector<PeerRecord> ToPeerRecords(const std::vector<lt::peer_info>& peers);

// What the connected BitTorrent peers of a torrent offer it; web seeds and peers still connecting are
// left out.
struct PeerOffer {
  int peers = 0;
  uint64_t received = 0;                         // payload bytes they sent us since they connected
  lt::typed_bitfield<lt::piece_index_t> pieces;  // the pieces any of them has
};
PeerOffer ToPeerOffer(const std::vector<lt::peer_info>& peers);

// Wanted bytes on disk, at most `wantedSize`: once a torrent seeds, the library counts every piece as
// wanted, unwanted files included.
uint64_t LoadedBytes(const lt::torrent_status& status, uint64_t wantedSize);

TorrentProgress ToProgress(const lt::torrent_status& status, uint64_t wantedSize);

}  // namespace BitTorrent::Detail
