#include "torrent/detail/LibraryRecords.h"

#include <algorithm>

namespace BitTorrent::Detail {

std::vector<PeerRecord> ToPeerRecords(const std::vector<lt::peer_info>& peers)
{
  std::vector<PeerRecord> records;
  records.reserve(peers.size());
  for (const lt::peer_info& peer : peers) {
    PeerRecord record;
    record.address = peer.ip.address().to_string();
    record.port = peer.ip.port();
    record.client = peer.client;
    record.downloaded = uint64_t(std::max<int64_t>(peer.total_download, 0));
    record.uploaded = uint64_t(std::max<int64_t>(peer.total_upload, 0));
    record.downloadRate = peer.down_speed;
    record.uploadRate = peer.up_speed;
    record.webSeed = peer.connection_type != lt::peer_info::standard_bittorrent;
    records.push_back(std::move(record));
  }
  return records;
}

PeerOffer ToPeerOffer(const std::vector<lt::peer_info>& peers)
{
  PeerOffer offer;
  for (const lt::peer_info& peer : peers) {
    if (peer.connection_type != lt::peer_info::standard_bittorrent ||
        (peer.flags & (lt::peer_info::connecting | lt::peer_info::handshake)))
      continue;
    ++offer.peers;
    offer.received += uint64_t(std::max<int64_t>(peer.total_download, 0));
    if (offer.pieces.size() < peer.pieces.size())
      offer.pieces.resize(peer.pieces.size(), false);
    for (lt::piece_index_t piece : peer.pieces.range())
      if (peer.pieces.get_bit(piece))
        offer.pieces.set_bit(piece);
  }
  return offer;
}

uint64_t LoadedBytes(const lt::torrent_status& status, uint64_t wantedSize)
{
  return std::min(uint64_t(std::max<int64_t>(status.total_wanted_done, 0)), wantedSize);
}

TorrentProgress ToProgress(const lt::torrent_status& status, uint64_t wantedSize)
{
  TorrentProgress progress;
  progress.percent = wantedSize ? uint32_t(LoadedBytes(status, wantedSize) * 100 / wantedSize) : 0;
  progress.downloaded = uint64_t(std::max<int64_t>(status.total_payload_download, 0));
  progress.downloadRate = status.download_payload_rate;
  progress.uploadRate = status.upload_payload_rate;
  progress.peers = status.num_peers;
  progress.seeds = status.num_seeds;
  progress.uploaded = uint64_t(std::max<int64_t>(status.total_payload_upload, 0));
  return progress;
}

}  // namespace BitTorrent::Detail
