#pragma once
// Plain records that the torrent session and its torrents report to the download jobs.

#include <cstdint>
#include <string>

namespace BitTorrent {

// Totals over every torrent of a session, taken by one refresh.
struct SessionTotals {
  uint64_t loaded = 0;       // wanted bytes verified on disk
  uint64_t uploaded = 0;     // payload bytes sent since the torrents were added
  int32_t downloadRate = 0;  // payload bytes per second
  int32_t uploadRate = 0;    // payload bytes per second
  int32_t peers = 0;         // connected peers, web seeds included
  uint32_t tick = 0;         // millisecond tick of the last refresh that saw data arrive: the reference tick
};
static_assert(sizeof(SessionTotals) == 32);

// One connected peer (or web seed) of a torrent.
struct PeerRecord {
  std::string address;       // IP address text
  uint16_t port = 0;
  std::string client;        // client identifier from the peer's handshake
  uint64_t downloaded = 0;   // payload and protocol bytes received from the peer on this connection
  uint64_t uploaded = 0;     // bytes sent to it
  int32_t downloadRate = 0;  // bytes per second
  int32_t uploadRate = 0;    // bytes per second
  bool webSeed = false;      // an HTTP server rather than a BitTorrent peer
};

// One torrent's progress.
struct TorrentProgress {
  uint32_t percent = 0;      // wanted bytes on disk x 100 / wanted size; 0 when the size is 0
  uint64_t downloaded = 0;   // payload bytes received since the torrent was added
  int32_t downloadRate = 0;  // payload bytes per second
  int32_t uploadRate = 0;    // payload bytes per second
  int32_t peers = 0;
  int32_t seeds = 0;
  uint64_t uploaded = 0;     // payload bytes sent since the torrent was added
};

// One file of a torrent, as its path stands in the torrent: "<torrent name>/<folders>/<file>" for a
// torrent of a folder, the file name alone for a single-file torrent. Always with "/".
struct TorrentFileEntry {
  std::string path;
  uint64_t size = 0;
};

}  // namespace BitTorrent
