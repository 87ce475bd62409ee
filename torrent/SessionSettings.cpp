#include "torrent/SessionSettings.h"

#include <libtorrent/alert.hpp>
#include <libtorrent/session_handle.hpp>

#include <algorithm>
#include <string>

namespace BitTorrent {
namespace {

std::string ListenInterfaces(const TorrentConfig& config)
{
  std::string port = std::to_string(std::max(config.listenPortFirst, 0));
  if (!config.listenAddress.empty()) {
    const bool v6 = config.listenAddress.find(':') != std::string::npos;
    return (v6 ? "[" + config.listenAddress + "]" : config.listenAddress) + ":" + port;
  }
  if (config.localOnly)
    return "127.0.0.1:" + port;
  return "0.0.0.0:" + port + ",[::]:" + port;
}

}  // namespace

lt::settings_pack MakeSessionSettings(const TorrentConfig& config)
{
  namespace ac = lt::alert_category;
  using sp = lt::settings_pack;
  sp pack;

  // Everything but the debug (log, connect) and progress (file, piece, block, upload, stats) categories.
  pack.set_int(sp::alert_mask, ac::error | ac::peer | ac::port_mapping | ac::storage | ac::tracker | ac::status |
                                   ac::ip_block | ac::performance_warning | ac::dht);

  pack.set_str(sp::listen_interfaces, ListenInterfaces(config));
  // Peers and trackers see the connections come from the listen address, so that the address a tracker
  // hands out is the one this session answers on.
  pack.set_str(sp::outgoing_interfaces, config.listenAddress);
  pack.set_int(sp::max_retry_port_bind, std::max(config.listenPortLast - config.listenPortFirst, 0));

  const bool discovery = !config.localOnly;
  pack.set_bool(sp::enable_lsd, discovery);
  pack.set_bool(sp::enable_upnp, discovery);
  pack.set_bool(sp::enable_natpmp, discovery);
  pack.set_bool(sp::enable_dht, discovery);
  pack.set_str(sp::dht_bootstrap_nodes, discovery ? kDhtBootstrapNodes : "");
  pack.set_int(sp::dht_max_peers_reply, 100);
  pack.set_int(sp::dht_search_branching, 10);
  pack.set_int(sp::dht_max_fail_count, 10);
  pack.set_bool(sp::use_dht_as_fallback, false);
  // Every peer of a local-only session has the address 127.0.0.1.
  pack.set_bool(sp::allow_multiple_connections_per_ip, config.localOnly);

  pack.set_int(sp::connection_speed, kConnectionAttemptsPerSecond);
  pack.set_int(sp::connections_limit, kMaxConnections);
  pack.set_int(sp::upload_rate_limit, 0);
  pack.set_int(sp::download_rate_limit, 0);

  pack.set_int(sp::piece_timeout, 60);
  pack.set_int(sp::peer_timeout, 120);
  pack.set_int(sp::active_seeds, -1);
  pack.set_bool(sp::dont_count_slow_torrents, true);
  pack.set_int(sp::auto_manage_interval, 15);

  // The library connects web seeds and hands out rate-limit quota on its tick: at the default 500 ms a
  // download's first request waits half a second and every limited send up to another.
  pack.set_int(sp::tick_interval, kTickIntervalMs);
  // The estimated acknowledgements of what is received are the kernel's to send; charged to the upload
  // limits, they held back the requests of a fast download.
  pack.set_bool(sp::rate_limit_ip_overhead, false);
  // Every BitTorrent client speaks TCP, not every one uTP: trying uTP first cost three seconds of connect
  // time-out with each peer without it. Peers may still reach us over uTP.
  pack.set_bool(sp::enable_outgoing_utp, false);
  pack.set_bool(sp::enable_incoming_utp, true);
  // A web seed request holds its range for that connection until it is answered: at the library's 16 MiB,
  // launchers fetching the same patch each took whole stretches from the web seed that their peers could
  // have given them. Requests of one piece (at least 1 MiB, the library's floor) leave the rest to peers.
  pack.set_int(sp::urlseed_max_request_bytes, kWebSeedRequestBytes);
  return pack;
}

lt::ip_filter MakeLocalOnlyPeerClassFilter()
{
  const std::uint32_t global = 1u << static_cast<std::uint32_t>(lt::session_handle::global_peer_class_id);
  lt::ip_filter filter;
  filter.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"), global);
  filter.add_rule(lt::make_address("::"), lt::make_address("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), global);
  return filter;
}

}  // namespace BitTorrent
