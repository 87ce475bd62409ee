// Fetching from a real HTTP server: nginx on 127.0.0.1 serving a folder the test fills.

#include "net/FetchServers.h"
#include "tests/io/TempFolder.h"
#include "tests/net/ExchangeLog.h"
#include "tests/support/NginxServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

TEST(NginxFetchTest, FetchesAFileAndReportsAMissingOne)
{
  TempFolder root;
  std::filesystem::create_directories(root / "patch");
  const std::string torrent = PatternBytes(150000);
  root.WriteFile("patch/Launcher.torrent", torrent);
  TestSupport::NginxServer nginx(root.Path());
  ASSERT_TRUE(nginx.IsReady());
  const ServerConfig config{"127.0.0.1", "/patch/", nginx.Port(), 30000};

  Strong<LauncherServer::HttpLauncherClient> server = MakeStrong<LauncherServer::HttpLauncherClient>(config);
  Strong<ExchangeLog> log = MakeStrong<ExchangeLog>();
  log->Listen(*server);
  server->Request("Launcher.torrent");
  EXPECT_TRUE(PollUntil(*server, [&] { return log->Ended(); }));
  ASSERT_EQ(log->m_events.size(), 2u);
  EXPECT_EQ(log->m_events[0], "length 150000");
  EXPECT_EQ(log->m_body, torrent);

  Strong<LauncherServer::HttpLauncherClient> missing = MakeStrong<LauncherServer::HttpLauncherClient>(config);
  Strong<ExchangeLog> missingLog = MakeStrong<ExchangeLog>();
  missingLog->Listen(*missing);
  missing->Request("NoSuch.torrent");
  EXPECT_FALSE(PollUntil(*missing, [&] { return missingLog->Ended(); }));
  EXPECT_EQ(missingLog->m_events, Log{"http -4"});
}
