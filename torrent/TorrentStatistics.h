#pragma once
// The peers one torrent exchanged data with, for its finish report in "torrents.log".
//
// Threads: one at a time; the torrent's finish hands a copy to the session's side thread.

#include "torrent/TorrentRecords.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace BitTorrent {

class TorrentStatistics {
public:
  // Takes the current counts of the connected peers; peers seen before keep their last counts.
  void Record(const std::vector<PeerRecord>& peers);

  // "Torrent <name> finished", "Statistics:", then one line per peer seen:
  // "ip: <address>, id:<client>, dl: <bytes received>, up: <bytes sent>".
  std::vector<std::string> FinishReport(std::string_view name) const;

private:
  // By address and port: one entry per peer connection endpoint.
  std::map<std::pair<std::string, uint16_t>, PeerRecord> m_peers;
};

}  // namespace BitTorrent
