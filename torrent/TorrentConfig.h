#pragma once
// The settings a download job hands to its torrent session. The job fills them from the configuration
// keys and the string table; the session never reads configuration itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace BitTorrent {

// When the web seeds serve (see WebSeedPolicy): by default only what the swarm cannot.
struct WebSeedFallback {
  // The web seeds serve all along, whatever the peers give: for a publisher whose servers carry the load.
  bool alwaysOn = false;
  // Peers that send less than this (payload bytes per second, measured between refreshes) for `slowPeersMs`
  // bring the web seeds back; peers that send at least this take them out.
  // Half what a swarm of launchers with the default uploadLimit (1 MiB/s) gives each of them.
  int peerRateFloor = 512 * 1024;
  uint32_t slowPeersMs = 5000;
  // While the web seeds serve a torrent that has peers (or soon may: its trackers are being asked), its
  // download is held to this rate (bytes per second; 0: not held). The server then sends what the swarm
  // lacks at about the pace the swarm passes it on, instead of a copy per player at the server's speed.
  // A torrent with no peer to share with fetches at full speed.
  int leadRate = 1024 * 1024;
  // How long, from the first look at the swarm, a torrent that names trackers stays held while it has no
  // peer yet: the time their answers take to bring the peers.
  uint32_t trackerWaitMs = 5000;
};

struct TorrentConfig {
  // Base URLs of the download hosts; each becomes a web seed of every torrent added. The library appends
  // the torrent's file paths to a URL that ends in "/".
  std::vector<std::string> webSeeds;
  // Incoming BitTorrent ports: the first one free in [first, last]. 0 and 0 let the system choose (tests).
  int listenPortFirst = 6968;
  int listenPortLast = 6978;
  // The one address of this machine the session listens on and connects from ("127.0.0.5"; tools and
  // benchmarks that run several sessions as distinct peers); empty: every address (127.0.0.1 when local).
  std::string listenAddress;
  // Keeps every byte on this machine (tests): listen on 127.0.0.1 only, no DHT, local service discovery,
  // UPnP or NAT-PMP, and loopback peers are rate-limited like any other peer.
  bool localOnly = false;
  // While the session runs, each torrent's resume data is saved this often when it changed (milliseconds;
  // 0: only when the session stops), so that a process that is killed goes on without checking its files.
  uint32_t resumeCheckpointMs = 30000;
  WebSeedFallback webSeedFallback;
};

// Splits the download-host entry of the string table ("url;url;...") into web seed URLs; blanks around
// each URL and empty entries are dropped.
std::vector<std::string> SplitWebSeeds(std::string_view list);

}  // namespace BitTorrent
