#pragma once
// The launcher's settings of a library session, separate from the session so that the mapping can be
// read and tested on its own.

#include "torrent/TorrentConfig.h"

#include <libtorrent/ip_filter.hpp>
#include <libtorrent/settings_pack.hpp>

namespace BitTorrent {

// Connection limits. The older systems' tighter values (4 half-open, 8 in total) guarded a half-open
// connection cap that this platform does not have, so the later systems' values apply. The library has no
// half-open limit any more; the number of connection attempts per second stands for it.
inline constexpr int kConnectionAttemptsPerSecond = 8;
inline constexpr int kMaxConnections = 16;
inline constexpr int kMaxTorrentConnections = 100;

// The library's housekeeping period (web-seed connections, rate-limit quota).
inline constexpr int kTickIntervalMs = 100;

// The largest range asked of a web seed in one request (see MakeSessionSettings).
inline constexpr int kWebSeedRequestBytes = 1 << 20;

// Three public DHT bootstrap routers.
inline constexpr char kDhtBootstrapNodes[] =
    "router.bittorrent.com:6881,router.utorrent.com:6881,dht.transmissionbt.com:6881";

lt::settings_pack MakeSessionSettings(const TorrentConfig& config);

// The peer-class filter of a local-only session: every address in the global class, so that rate limits
// also hold for loopback peers (the library exempts local peers by default).
lt::ip_filter MakeLocalOnlyPeerClassFilter();

}  // namespace BitTorrent
