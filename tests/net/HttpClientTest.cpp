#include "net/HttpClient.h"

#include "net/HttpEvents.h"
#include "tests/net/ExchangeLog.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using TestSupport::ScriptedServer;

namespace {

constexpr int32_t kTimeout = 30000;

struct Exchange {
  Strong<HttpClient> client = MakeStrong<HttpClient>();
  Strong<ExchangeLog> log = MakeStrong<ExchangeLog>();
  bool lastProcess = true;

  Exchange() { log->Listen(*client); }

  void Get(uint16_t port, const std::string& path = "/patch/file", int32_t timeout = kTimeout,
           const std::string& host = "127.0.0.1")
  {
    client->Get(host, port, path, timeout);
  }
  void Run() { lastProcess = PollUntil(*client, [&] { return log->Ended(); }); }
  // Later calls with long silences must report nothing more: an exchange ends with exactly one event.
  void ExpectNothingMore()
  {
    Log before = log->m_events;
    for (int i = 0; i < 5; ++i)
      client->Process(kTimeout);
    EXPECT_EQ(log->m_events, before);
  }
};

TEST(HttpClientTest, SendsTheRequestByteForByte)
{
  struct Case {
    std::string host;
    std::string path;
    std::string requestLine;
  };
  const Case cases[] = {
      {"127.0.0.1", "/patch/CurrentVersion.xdb", "GET /patch/CurrentVersion.xdb HTTP/1.0\r\n"},
      {"localhost", "/patch/", "GET /patch/ HTTP/1.0\r\n"},
      {"127.0.0.1", "patch/no-leading-slash.xdb", "GET patch/no-leading-slash.xdb HTTP/1.0\r\n"},
      {"127.0.0.1", "/with space/é.torrent?x=1", "GET /with space/é.torrent?x=1 HTTP/1.0\r\n"},
      // Control characters cannot end the request line and add header lines of their own.
      {"127.0.0.1", "/a\r\nX-Injected: 1\r\n", "GET /a%0D%0AX-Injected: 1%0D%0A HTTP/1.0\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\n")});
    Exchange exchange;
    exchange.Get(server.Port(), c.path, kTimeout, c.host);
    exchange.Run();
    // The Host line names the host without the port.
    EXPECT_EQ(server.Requests(),
              Log{c.requestLine + "Host: " + c.host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n"})
        << c.path;
    EXPECT_EQ(exchange.log->m_events, Log{"complete "});
  }
}

TEST(HttpClientTest, StatusLineAndHeadersDecideTheOutcome)
{
  struct Case {
    const char* name;
    std::string response;
    Log events;
  };
  const Case cases[] = {
      {"HTTP/1.1 200", "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Length: 5\r\n\r\nhello", {"length 5", "complete hello"}},
      {"HTTP/1.0 200", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", {"length 5", "complete hello"}},
      {"no Content-Length", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nbody\r\n\r\nmore", {"complete body\r\n\r\nmore"}},
      {"no header lines", "HTTP/1.0 200 OK\r\n\r\nbody", {"complete body"}},
      {"Content-Length is not the end", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nlonger", {"length 2", "complete longer"}},
      {"zero-length body", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", {"length 0", "complete "}},
      {"ICY", "ICY 200 OK\r\n\r\nstream", {"http -1"}},
      {"302", "HTTP/1.0 302 Found\r\nLocation: http://elsewhere/\r\n\r\n", {"http -1"}},
      {"403", "HTTP/1.1 403 Forbidden\r\n\r\n", {"http -4"}},
      {"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", {"http -4"}},
      {"500", "HTTP/1.0 500 Internal Server Error\r\n\r\n", {"http -5"}},
      {"503", "HTTP/1.0 503 Service Unavailable\r\n\r\n", {"http -1"}},
      {"no status code", "HTTP/1.0 OK\r\n\r\n", {"http -1"}},
      {"closed after the status line", "HTTP/1.0 200 OK\r\nServer: x\r\n", {"error 3"}},
      {"closed without an answer", "", {"error 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({ScriptedServer::Send(c.response)});
    Exchange exchange;
    exchange.Get(server.Port());
    exchange.Run();
    EXPECT_EQ(exchange.log->m_events, c.events);
    EXPECT_EQ(exchange.lastProcess, c.events.back().starts_with("complete"));
    exchange.ExpectNothingMore();
  }
}

TEST(HttpClientTest, ResponseArrivingInPiecesAndTheBodyInDataEvents)
{
  const std::string body(300 * 1024, 'b');
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 2"), ScriptedServer::Pause(30ms),
                         ScriptedServer::Send("00 OK\r\nContent-Le"), ScriptedServer::Pause(30ms),
                         ScriptedServer::Send("ngth: 307200\r\n\r"), ScriptedServer::Pause(30ms),
                         ScriptedServer::Send("\n" + body.substr(0, 1000)), ScriptedServer::Pause(30ms),
                         ScriptedServer::Send(body.substr(1000))});
  Exchange exchange;
  exchange.Get(server.Port());
  exchange.Run();
  EXPECT_EQ(exchange.log->m_events, (Log{"length 307200", "complete " + body}));
  // Without a subscriber that takes the bytes, each data event shows the whole body collected so far.
  const std::vector<size_t>& sizes = exchange.log->m_dataSizes;
  ASSERT_FALSE(sizes.empty());
  for (size_t i = 1; i < sizes.size(); ++i)
    EXPECT_GT(sizes[i], sizes[i - 1]);
  EXPECT_EQ(sizes.back(), body.size());
}

TEST(HttpClientTest, ASubscriberTakingTheDataEmptiesTheCollectedBody)
{
  std::string body;
  for (int i = 0; body.size() < 1024 * 1024; ++i)
    body += std::to_string(i) + ',';
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\n" + body)});
  Exchange exchange;
  exchange.log->m_takeData = true;
  exchange.Get(server.Port());
  exchange.Run();
  EXPECT_EQ(exchange.log->m_streamed, body);
  EXPECT_EQ(exchange.log->m_body, "");
}

TEST(HttpClientTest, ABodyOverTheCapEndsTheExchangeUnlessItIsStreamed)
{
  const std::string response = "HTTP/1.0 200 OK\r\n\r\n" + std::string(HttpClient::kMaxHeldBody + 1, 'x');
  {
    ScriptedServer server({ScriptedServer::Send(response)});
    Exchange exchange;
    exchange.Get(server.Port());
    exchange.Run();
    EXPECT_EQ(exchange.log->m_events, Log{"error 3"});
    EXPECT_FALSE(exchange.lastProcess);
  }
  {
    ScriptedServer server({ScriptedServer::Send(response)});
    Exchange exchange;
    exchange.log->m_takeData = true;
    exchange.Get(server.Port());
    exchange.Run();
    EXPECT_EQ(exchange.log->m_events, Log{"complete "});
    EXPECT_EQ(exchange.log->m_streamed.size(), HttpClient::kMaxHeldBody + 1);
  }
}

TEST(HttpClientTest, AHeadThatNeverEndsIsRejected)
{
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\n" + std::string(1024 * 1024, 'h')), ScriptedServer::Hold()});
  Exchange exchange;
  exchange.Get(server.Port());
  exchange.Run();
  EXPECT_EQ(exchange.log->m_events, Log{"error 3"});
}

TEST(HttpClientTest, SilenceLongerThanTheTimeoutEndsTheExchange)
{
  ScriptedServer server({ScriptedServer::Hold()});
  Exchange exchange;
  exchange.Get(server.Port());
  // Steps without time passing, until the server has the request and the write's completion has run: the
  // silence starts there.
  for (int i = 0; i < 10000 && server.RequestCount() == 0; ++i) {
    ASSERT_TRUE(exchange.client->Process(0));
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(server.RequestCount(), 1u);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(exchange.client->Process(0));
    std::this_thread::sleep_for(1ms);
  }
  // 3000 ticks of 10 ms reach the limit exactly, which is still in time.
  for (int tick = 0; tick < 3000; ++tick)
    ASSERT_TRUE(exchange.client->Process(10)) << tick;
  EXPECT_TRUE(exchange.log->m_events.empty());
  EXPECT_FALSE(exchange.client->Process(10));
  EXPECT_EQ(exchange.log->m_events, Log{"error 9"});
  exchange.ExpectNothingMore();
}

TEST(HttpClientTest, ASlowButSteadyBodyNeverTimesOut)
{
  ScriptedServer::Script script{ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\n")};
  for (int i = 0; i < 25; ++i) {
    script.push_back(ScriptedServer::Pause(60ms));
    script.push_back(ScriptedServer::Send("x"));
  }
  ScriptedServer server(script);
  Exchange exchange;
  exchange.Get(server.Port(), "/slow", 1000);  // the whole transfer takes longer than that
  exchange.Run();
  EXPECT_EQ(exchange.log->m_events, Log{"complete " + std::string(25, 'x')});
}

TEST(HttpClientTest, ConnectionFailures)
{
  struct Case {
    const char* name;
    std::string host;
    uint16_t port;
    Log events;
  };
  const Case cases[] = {
      {"refused port", "127.0.0.1", TestSupport::FreeLocalPort(), {"error 8"}},
      // A label longer than DNS allows (63 characters): the system resolver refuses the name on this machine,
      // without asking a name server.
      {"unresolvable name", std::string(64, 'x') + ".invalid", 80, {"error 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange exchange;
    exchange.Get(c.port, "/patch/file", kTimeout, c.host);
    exchange.Run();
    EXPECT_EQ(exchange.log->m_events, c.events);
    EXPECT_FALSE(exchange.lastProcess);
    exchange.ExpectNothingMore();
  }
}

TEST(HttpClientTest, TheNextRequestMayStartFromTheCompleteEvent)
{
  ScriptedServer server(std::vector<ScriptedServer::Script>{{ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\nfirst")},
                                                            {ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\nsecond")}});
  Exchange exchange;
  bool chained = false;
  exchange.log->m_onEnd = [&] {
    if (!std::exchange(chained, true))
      exchange.Get(server.Port(), "/second");
  };
  exchange.Get(server.Port(), "/first");
  exchange.lastProcess = PollUntil(*exchange.client, [&] { return exchange.log->m_events.size() == 2; });
  EXPECT_EQ(exchange.log->m_events, (Log{"complete first", "complete second"}));
  Log requests = server.Requests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].starts_with("GET /second HTTP/1.0\r\n"));
}

// Releases its owner's client on the first data event, as a functor stopping from inside an event does.
class Releaser : public RefCounter {
public:
  explicit Releaser(Strong<HttpClient>* client) : m_client(client) {}
  bool OnData(const char*, size_t)
  {
    m_client->Reset();
    return true;
  }

private:
  Strong<HttpClient>* m_client;
};

TEST(HttpClientTest, ASubscriberMayReleaseTheClientWhileItRaises)
{
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\n"), ScriptedServer::Pause(20ms),
                         ScriptedServer::Send(std::string(200000, 'd'))});
  Exchange exchange;
  Strong<Releaser> releaser = MakeStrong<Releaser>(&exchange.client);
  exchange.client->DataEvent().Subscribe(releaser.Get(), &Releaser::OnData);
  HttpClient* client = exchange.client.Get();
  Weak<HttpClient> watch(exchange.client);
  exchange.Get(server.Port());
  // The client lives on until the Process call that raised the event returns.
  for (int i = 0; i < 20000 && watch.IsValid(); ++i) {
    client->Process(1);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(watch.IsValid());
  EXPECT_EQ(exchange.log->m_dataSizes.size(), 1u);
  EXPECT_FALSE(exchange.log->Ended());
}

}  // namespace
