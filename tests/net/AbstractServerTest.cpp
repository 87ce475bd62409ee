#include "net/AbstractServer.h"

#include "net/FetchServers.h"
#include "tests/net/ExchangeLog.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Log = std::vector<std::string>;
using TestSupport::ScriptedServer;

namespace {

ServerConfig LoopbackConfig(uint16_t port)
{
  return ServerConfig{"127.0.0.1", "/patch/", port, 30000};
}

template <class Server>
class FetchServerTest : public testing::Test {};

using FetchServers = testing::Types<AbstractServer::AbstractServerBase, LauncherServer::HttpLauncherClient,
                                    GOverrideServer::HttpGlobalOverrideClient, SysPDServer::HttpSysPDClient>;
TYPED_TEST_SUITE(FetchServerTest, FetchServers);

TYPED_TEST(FetchServerTest, RequestsPathAndQueryAndForwardsEveryEvent)
{
  const std::string body(100000, 't');
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body)});
  Strong<AbstractServer::IAbstractServer> fetch = MakeStrong<TypeParam>(LoopbackConfig(server.Port()));
  Strong<ExchangeLog> log = MakeStrong<ExchangeLog>();
  log->Listen(*fetch);
  log->m_takeData = true;
  EXPECT_TRUE(fetch->Request("Launcher.torrent"));
  EXPECT_TRUE(PollUntil(*fetch, [&] { return log->Ended(); }));
  EXPECT_EQ(log->m_events, (Log{"length 100000", "complete "}));
  EXPECT_EQ(log->m_streamed, body);  // data events forwarded with their answers
  EXPECT_TRUE(server.Requests().at(0).starts_with("GET /patch/Launcher.torrent HTTP/1.0\r\n"));
}

TEST(AbstractServerTest, ForwardsErrorsAndServesOneRequestAfterAnother)
{
  ScriptedServer server(std::vector<ScriptedServer::Script>{{ScriptedServer::Send("HTTP/1.0 404 Not Found\r\n\r\n")},
                                                            {ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\nroot")}});
  Strong<AbstractServer::AbstractServerBase> fetch = MakeStrong<AbstractServer::AbstractServerBase>(LoopbackConfig(server.Port()));
  Strong<ExchangeLog> log = MakeStrong<ExchangeLog>();
  log->Listen(*fetch);
  fetch->Request("missing.xdb");
  EXPECT_FALSE(PollUntil(*fetch, [&] { return log->Ended(); }));
  // Without a query the configured path itself is requested; each event reaches the subscriber once.
  fetch->Request();
  EXPECT_TRUE(PollUntil(*fetch, [&] { return log->m_events.size() == 2; }));
  EXPECT_EQ(log->m_events, (Log{"http -4", "complete root"}));
  Log requests = server.Requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].starts_with("GET /patch/missing.xdb HTTP/1.0\r\n"));
  EXPECT_TRUE(requests[1].starts_with("GET /patch/ HTTP/1.0\r\n"));

  Strong<AbstractServer::AbstractServerBase> refused =
      MakeStrong<AbstractServer::AbstractServerBase>(LoopbackConfig(TestSupport::FreeLocalPort()));
  Strong<ExchangeLog> refusedLog = MakeStrong<ExchangeLog>();
  refusedLog->Listen(*refused);
  refused->Request("file");
  EXPECT_FALSE(PollUntil(*refused, [&] { return refusedLog->Ended(); }));
  EXPECT_EQ(refusedLog->m_events, Log{"error 8"});
}

}  // namespace
