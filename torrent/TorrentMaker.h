#pragma once
// Makes a torrent of a folder (or of one file) as the publisher ships it: normally no trackers (peers come
// from the DHT and local discovery), the download hosts as web seeds, hybrid v1+v2 unless v1 only is asked
// (older clients and some tools read v1 only).

#include <filesystem>
#include <string>
#include <vector>

namespace BitTorrent {

struct TorrentMakeOptions {
  std::vector<std::string> webSeeds;  // URLs written into the torrent's url-list
  std::vector<std::string> trackers;  // announce URLs, one tier each in this order; usually none
  bool v1Only = false;
};

struct MadeTorrent {
  std::vector<char> data;  // the bencoded torrent file; empty on failure
  std::string error;       // why it failed
};

// Hashes every file under `content`; the torrent is named after `content`'s last path element.
MadeTorrent MakeTorrent(const std::filesystem::path& content, const TorrentMakeOptions& options);

}  // namespace BitTorrent
