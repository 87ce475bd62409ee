// How the channel server list's address is split into server and path.
#include "net/PatchServer.h"

#include <gtest/gtest.h>

TEST(ServerListUrlTest, SplitsHostPortAndPath)
{
  struct Case {
    const char* url;
    const char* host;
    uint16_t port;
    const char* path;
  };
  const Case cases[] = {
      {"http://lists.example/chn/srvlist.xml", "lists.example", 80, "/chn/srvlist.xml"},
      {"http://127.0.0.1:8081/a/b?x=1", "127.0.0.1", 8081, "/a/b?x=1"},
      {"//host:99/", "host", 99, "/"},
      {"http://host", "host", 80, "/"},
      {"lists.example/srvlist.xml", "", 80, "/"},   // no "//": no server
      {"http://host:port/x", "host", 0, "/x"},       // a port that is no number reaches nobody
      {"http://host:70000/x", "host", 0, "/x"},
      {"http://a//b/c", "a", 80, "//b/c"},
  };
  for (const Case& c : cases) {
    const ServerListAddress address = SplitServerListUrl(c.url);
    EXPECT_EQ(address.m_host, c.host) << c.url;
    EXPECT_EQ(address.m_port, c.port) << c.url;
    EXPECT_EQ(address.m_path, c.path) << c.url;
  }
}
