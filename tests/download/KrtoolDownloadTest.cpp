// `krtool download` as a process against real peers on this machine: aria2c as the only peer, a download
// killed with SIGKILL and run again (it goes on from the fast-resume file), and a web seed whose server
// goes away mid-download and comes back (a socat relay in front of nginx, stopped and restarted).
#include "tests/download/WatchedProcess.h"
#include "tests/support/GameTree.h"
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/NginxServer.h"
#include "torrent/TorrentMaker.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace TorrentsBased::Fixtures {
namespace {
namespace fs = std::filesystem;
using TestSupport::ChildProcess;
using TestSupport::FreeLocalPort;
using TestSupport::WaitForListener;

constexpr size_t kBigSize = 5000000;
constexpr size_t kSmallSize = 1000000;
constexpr uint64_t kTotal = kBigSize + kSmallSize;

class KrtoolDownloadTest : public testing::Test {
protected:
  void SetUp() override
  {
    WriteBytes(m_folder / "www/Game-Patch/data/big.pak", PatternBytes(kBigSize, 1));
    WriteBytes(m_folder / "www/Game-Patch/small.bin", PatternBytes(kSmallSize, 2));
  }

  // A v1 torrent of the content with `webSeeds` in it.
  void MakeTorrent(std::vector<std::string> webSeeds = {})
  {
    BitTorrent::TorrentMakeOptions options;
    options.v1Only = true;
    options.webSeeds = std::move(webSeeds);
    BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(m_folder / "www/Game-Patch", options);
    ASSERT_FALSE(made.data.empty()) << made.error;
    WriteBytes(m_torrent, std::string(made.data.begin(), made.data.end()));
  }

  // aria2c seeding the content, sending at most `uploadLimit` (aria2c's notation, "0": none).
  std::unique_ptr<ChildProcess> StartAria2Seeder(uint16_t port, const std::string& uploadLimit = "0")
  {
    auto seeder = std::make_unique<ChildProcess>(std::vector<std::string>{
        "aria2c", "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
        "--enable-peer-exchange=false", "--console-log-level=error", "--summary-interval=0",
        "--listen-port=" + std::to_string(port), "--check-integrity=true", "--seed-ratio=0.0",
        "--max-upload-limit=" + uploadLimit, "--dir=" + (m_folder / "www").string(), m_torrent.string()});
    EXPECT_TRUE(WaitForListener(port));
    return seeder;
  }

  std::unique_ptr<WatchedProcess> StartDownload(std::vector<std::string> options, const char* log)
  {
    std::vector<std::string> argv = {KRTOOL_PATH, "download", m_torrent.string(), (m_folder / "out").string(), "--local"};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<WatchedProcess>(argv, m_folder / log);
  }

  bool Downloaded() const
  {
    return ReadWholeFile(m_folder / "out/Game-Patch/data/big.pak") == PatternBytes(kBigSize, 1) &&
           ReadWholeFile(m_folder / "out/Game-Patch/small.bin") == PatternBytes(kSmallSize, 2);
  }

  // The bytes the run says it fetched; -1 without its closing line.
  static int64_t FetchedBytes(const std::string& output)
  {
    std::smatch match;
    if (!std::regex_search(output, match, std::regex(R"(complete: (\d+) bytes verified in [0-9.]+ s; (\d+) bytes)")))
      return -1;
    EXPECT_EQ(std::stoull(match[1]), kTotal);
    return std::stoll(match[2]);
  }

  // The highest percentage the run has shown.
  static double ShownPercent(const std::string& output)
  {
    double most = 0;
    std::regex line(R"(([0-9.]+)%)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
      most = std::max(most, std::stod((*it)[1]));
    return most;
  }

  TempFolder m_folder;
  fs::path m_torrent = m_folder / "Game-Patch.torrent";
};

TEST_F(KrtoolDownloadTest, DownloadsFromAnAria2PeerAlone)
{
  MakeTorrent();
  const uint16_t port = FreeLocalPort();
  std::unique_ptr<ChildProcess> seeder = StartAria2Seeder(port);
  std::unique_ptr<WatchedProcess> run = StartDownload({"--peer", "127.0.0.1:" + std::to_string(port)}, "run.log");
  ASSERT_EQ(run->Wait(120000), 0) << run->Output();
  EXPECT_TRUE(Downloaded());
  EXPECT_EQ(FetchedBytes(run->Output()), int64_t(kTotal));
  EXPECT_TRUE(fs::exists(m_folder / "out/Game-Patch.torrent.fastresume"));
}

TEST_F(KrtoolDownloadTest, GoesOnFromTheFastResumeFileAfterAKill)
{
  MakeTorrent();
  const uint16_t port = FreeLocalPort();
  // About eleven seconds for the whole: the kill comes half-way.
  std::unique_ptr<ChildProcess> seeder = StartAria2Seeder(port, "500K");
  const std::vector<std::string> peer = {"--peer", "127.0.0.1:" + std::to_string(port)};
  std::unique_ptr<WatchedProcess> first = StartDownload(peer, "first.log");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ShownPercent(first->Output()) < 40 && first->IsRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(first->IsRunning()) << "finished before the kill: " << first->Output();
  // The progress is saved every 2 s; let one save pass after the shown progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(first->IsRunning()) << first->Output();
  first->Signal(SIGKILL);
  EXPECT_EQ(first->Wait(5000), std::nullopt) << "killed";
  ASSERT_TRUE(fs::exists(m_folder / "out/Game-Patch.torrent.fastresume"));

  std::unique_ptr<WatchedProcess> second = StartDownload(peer, "second.log");
  ASSERT_EQ(second->Wait(120000), 0) << second->Output();
  EXPECT_TRUE(Downloaded());
  const std::string output = second->Output();
  EXPECT_EQ(output.find("Downloader.OnChecking"), std::string::npos) << "no check of the files: " << output;
  const int64_t fetched = FetchedBytes(output);
  ASSERT_GE(fetched, 0) << output;
  // 40% were done at least 2 s before the kill; pieces in flight may come again, finished ones not.
  EXPECT_LT(fetched, int64_t(kTotal) * 65 / 100) << output;
}

TEST_F(KrtoolDownloadTest, GoesOnWhenTheWebSeedsServerComesBack)
{
  TestSupport::NginxServer nginx(m_folder / "www");
  ASSERT_TRUE(nginx.IsReady());
  const uint16_t port = FreeLocalPort();
  const std::string relayPort = std::to_string(port);
  const std::vector<std::string> relay = {"socat", "TCP-LISTEN:" + relayPort + ",bind=127.0.0.1,reuseaddr,fork",
                                          "TCP:127.0.0.1:" + std::to_string(nginx.Port())};
  MakeTorrent({"http://127.0.0.1:" + relayPort + "/"});
  auto server = std::make_unique<WatchedProcess>(relay, m_folder / "relay.log");
  ASSERT_TRUE(WaitForListener(port));

  // 6 MB at 1000 kB/s: the server goes away a second in and comes back two seconds later.
  std::unique_ptr<WatchedProcess> run = StartDownload({"--limit", "1000"}, "run.log");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  server.reset();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(run->IsRunning()) << "finished without the server: " << run->Output();
  server = std::make_unique<WatchedProcess>(relay, m_folder / "relay.log");
  ASSERT_TRUE(WaitForListener(port));

  ASSERT_EQ(run->Wait(120000), 0) << run->Output();
  EXPECT_TRUE(Downloaded());
}

}  // namespace
}  // namespace TorrentsBased::Fixtures
