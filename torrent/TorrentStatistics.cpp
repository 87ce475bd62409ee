#include "torrent/TorrentStatistics.h"

namespace BitTorrent {

void TorrentStatistics::Record(const std::vector<PeerRecord>& peers)
{
  for (const PeerRecord& peer : peers)
    m_peers[{peer.address, peer.port}] = peer;
}

std::vector<std::string> TorrentStatistics::FinishReport(std::string_view name) const
{
  std::vector<std::string> lines;
  lines.push_back("Torrent " + std::string(name) + " finished");
  lines.push_back("Statistics:");
  for (const auto& [endpoint, peer] : m_peers)
    lines.push_back("ip: " + peer.address + ", id:" + peer.client + ", dl: " + std::to_string(peer.downloaded) +
                    ", up: " + std::to_string(peer.uploaded));
  return lines;
}

}  // namespace BitTorrent
