// Launchers fetching the same patch at once share it: four `krtool download` processes, each on its own
// loopback address (distinct peers to each other and to the tracker) and in its own folder, download a
// torrent made by `krtool torrent make` with nginx as the web seed and Debian's opentracker as the tracker.
// The web seed serves each connection at a modest rate, as a publisher's server shares its bandwidth among
// many players on a patch day; the launchers' own upload limit holds. Every copy must be whole and verified,
// and nginx must have sent less than one copy per launcher: the rest came from the peers.
#include "tests/download/WatchedProcess.h"
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameTree.h"
#include "tests/support/NginxServer.h"
#include "tests/support/OpenTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace TorrentsBased::Fixtures {
namespace {
namespace fs = std::filesystem;
using TestSupport::RunProcess;

constexpr size_t kBigSize = 12 << 20;
constexpr size_t kSmallSize = 4 << 20;
constexpr uint64_t kPatchSize = kBigSize + kSmallSize;
constexpr int kLaunchers = 4;

std::vector<std::string> Lines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(Swarm, LaunchersShareAPatchSoTheWebSeedSendsLessThanACopyEach)
{
  TempFolder folder;
  const fs::path patch = folder / "www/Swarm-Patch";
  WriteBytes(patch / "data/big.pak", PatternBytes(kBigSize, 5));
  WriteBytes(patch / "small.bin", PatternBytes(kSmallSize, 6));
  TestSupport::NginxServer nginx(folder / "www", "1m");
  ASSERT_TRUE(nginx.IsReady());

  // The tracker answers for whitelisted info hashes only; the tracker URL is outside the hashed part, so the
  // hashes of a torrent made without it are those of the one made with it.
  const std::string torrent = (folder / "Swarm-Patch.torrent").string();
  ASSERT_EQ(RunProcess({KRTOOL_PATH, "torrent", "make", patch.string(), torrent, "--webseed", nginx.Url()})
                .m_exitCode, 0);
  const TestSupport::ProcessOutcome hashes = RunProcess({KRTOOL_PATH, "torrent", "hash", torrent});
  ASSERT_EQ(hashes.m_exitCode, 0) << hashes.m_err;
  ASSERT_EQ(Lines(hashes.m_out).size(), 2u) << "a hybrid torrent has two: " << hashes.m_out;
  TestSupport::OpenTracker tracker(Lines(hashes.m_out));
  ASSERT_TRUE(tracker.IsReady());
  const TestSupport::ProcessOutcome made = RunProcess({KRTOOL_PATH, "torrent", "make", patch.string(), torrent,
                                                       "--webseed", nginx.Url(), "--tracker", tracker.AnnounceUrl()});
  ASSERT_EQ(made.m_exitCode, 0) << made.m_err;
  ASSERT_EQ(RunProcess({KRTOOL_PATH, "torrent", "hash", torrent}).m_out, hashes.m_out);

  std::vector<std::unique_ptr<WatchedProcess>> launchers;
  for (int i = 0; i < kLaunchers; ++i) {
    const std::string address = "127.0.0." + std::to_string(11 + i);
    launchers.push_back(std::make_unique<WatchedProcess>(
        std::vector<std::string>{KRTOOL_PATH, "download", torrent, (folder / address).string(), "--local",
                                 "--listen", address},
        folder / (address + ".log")));
  }
  for (int i = 0; i < kLaunchers; ++i) {
    const std::string address = "127.0.0." + std::to_string(11 + i);
    ASSERT_EQ(launchers[i]->Wait(240000), 0) << address << ": " << launchers[i]->Output();
    EXPECT_EQ(ReadWholeFile(folder / address / "Swarm-Patch/data/big.pak"), PatternBytes(kBigSize, 5)) << address;
    EXPECT_EQ(ReadWholeFile(folder / address / "Swarm-Patch/small.bin"), PatternBytes(kSmallSize, 6)) << address;
  }

  uint64_t served = 0;
  for (const TestSupport::NginxServer::Request& request : nginx.Requests())
    served += request.bytesSent;
  EXPECT_GT(served, 0u) << "the web seed was not used";
  EXPECT_LT(served, kLaunchers * kPatchSize) << "the launchers did not share";
}

}  // namespace
}  // namespace TorrentsBased::Fixtures
