#include "torrent/SessionSettings.h"

#include <gtest/gtest.h>
#include <libtorrent/alert.hpp>

namespace BitTorrent {
namespace {

using sp = lt::settings_pack;

TEST(SplitWebSeeds, SplitsAtSemicolonsAndDropsBlanks)
{
  struct Case {
    const char* list;
    std::vector<std::string> urls;
  } cases[] = {
      {"", {}},
      {"http://a/", {"http://a/"}},
      {"http://a/;http://b/x/", {"http://a/", "http://b/x/"}},
      {" http://a/ ;; \thttp://b/;", {"http://a/", "http://b/"}},
      {";;", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitWebSeeds(c.list), c.urls) << c.list;
}

TEST(SessionSettings, ProductionSessionListensEverywhereWithDiscovery)
{
  TorrentConfig config;
  const sp pack = MakeSessionSettings(config);
  EXPECT_EQ(pack.get_str(sp::listen_interfaces), "0.0.0.0:6968,[::]:6968");
  EXPECT_EQ(pack.get_int(sp::max_retry_port_bind), 10);  // 6968 to 6978
  for (int name : {sp::enable_dht, sp::enable_lsd, sp::enable_upnp, sp::enable_natpmp})
    EXPECT_TRUE(pack.get_bool(name)) << lt::name_for_setting(name);
  EXPECT_EQ(pack.get_str(sp::dht_bootstrap_nodes), kDhtBootstrapNodes);
  EXPECT_FALSE(pack.get_bool(sp::allow_multiple_connections_per_ip));
}

TEST(SessionSettings, LocalOnlySessionKeepsToLoopback)
{
  TorrentConfig config;
  config.localOnly = true;
  config.listenPortFirst = 7100;
  config.listenPortLast = 7104;
  const sp pack = MakeSessionSettings(config);
  EXPECT_EQ(pack.get_str(sp::listen_interfaces), "127.0.0.1:7100");
  EXPECT_EQ(pack.get_int(sp::max_retry_port_bind), 4);
  for (int name : {sp::enable_dht, sp::enable_lsd, sp::enable_upnp, sp::enable_natpmp})
    EXPECT_FALSE(pack.get_bool(name)) << lt::name_for_setting(name);
  EXPECT_EQ(pack.get_str(sp::dht_bootstrap_nodes), "");
  EXPECT_TRUE(pack.get_bool(sp::allow_multiple_connections_per_ip));
}

TEST(SessionSettings, ListenAddressIsWhereTheSessionListensAndConnectsFrom)
{
  struct Case {
    const char* address;
    bool localOnly;
    const char* listen;
    const char* outgoing;
  } cases[] = {
      {"127.0.0.5", true, "127.0.0.5:0", "127.0.0.5"},
      {"192.0.2.7", false, "192.0.2.7:0", "192.0.2.7"},
      {"::1", true, "[::1]:0", "::1"},
      {"", true, "127.0.0.1:0", ""},
      {"", false, "0.0.0.0:0,[::]:0", ""},
  };
  for (const Case& c : cases) {
    TorrentConfig config;
    config.localOnly = c.localOnly;
    config.listenAddress = c.address;
    config.listenPortFirst = 0;
    config.listenPortLast = 0;
    const sp pack = MakeSessionSettings(config);
    EXPECT_EQ(pack.get_str(sp::listen_interfaces), c.listen) << c.address;
    EXPECT_EQ(pack.get_str(sp::outgoing_interfaces), c.outgoing) << c.address;
  }
}

TEST(SessionSettings, LimitsTimeoutsAndQueueOfEverySession)
{
  for (bool localOnly : {false, true}) {
    TorrentConfig config;
    config.localOnly = localOnly;
    const sp pack = MakeSessionSettings(config);
    struct Int {
      int name;
      int value;
    } ints[] = {
        {sp::connection_speed, 8},     {sp::connections_limit, 16},   {sp::upload_rate_limit, 0},
        {sp::download_rate_limit, 0},  {sp::piece_timeout, 60},       {sp::peer_timeout, 120},
        {sp::active_seeds, -1},        {sp::auto_manage_interval, 15}, {sp::dht_max_peers_reply, 100},
        {sp::dht_search_branching, 10}, {sp::dht_max_fail_count, 10}, {sp::tick_interval, 100},
        {sp::urlseed_max_request_bytes, 1 << 20},
    };
    for (const Int& setting : ints)
      EXPECT_EQ(pack.get_int(setting.name), setting.value) << lt::name_for_setting(setting.name);
    EXPECT_TRUE(pack.get_bool(sp::dont_count_slow_torrents));
    EXPECT_FALSE(pack.get_bool(sp::use_dht_as_fallback));
    EXPECT_FALSE(pack.get_bool(sp::rate_limit_ip_overhead));
    EXPECT_FALSE(pack.get_bool(sp::enable_outgoing_utp));
    EXPECT_TRUE(pack.get_bool(sp::enable_incoming_utp));

    const lt::alert_category_t mask{static_cast<std::uint32_t>(pack.get_int(sp::alert_mask))};
    EXPECT_TRUE(mask & lt::alert_category::error);
    EXPECT_TRUE(mask & lt::alert_category::status);
    EXPECT_TRUE(mask & lt::alert_category::storage);
    for (lt::alert_category_t quiet : {lt::alert_category::connect, lt::alert_category::peer_log,
                                       lt::alert_category::torrent_log, lt::alert_category::piece_progress,
                                       lt::alert_category::block_progress, lt::alert_category::file_progress})
      EXPECT_FALSE(mask & quiet);
  }
}

TEST(SessionSettings, LocalOnlyFilterPutsEveryAddressInTheGlobalClass)
{
  const lt::ip_filter filter = MakeLocalOnlyPeerClassFilter();
  for (const char* address : {"127.0.0.1", "192.168.1.2", "10.0.0.1", "8.8.8.8", "::1", "fe80::1"})
    EXPECT_EQ(filter.access(lt::make_address(address)), 1u) << address;
}

}  // namespace
}  // namespace BitTorrent
