// krtool repair as support staff run it: a separate process healing an installation against nginx on
// 127.0.0.1, with the launcher's own flows; and a repair killed while it puts files in place.
#include "tests/repair/RepairRelease.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

// SetUp writes the files but does not publish them, so that a test can add more before it calls
// Publish. m_nginx serves m_server's folder and is therefore declared after it; it is an optional
// so that a test can stop the server midway.
class KrtoolRepairTest : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_nginx->IsReady());
    m_tree.Write("bin/Launcher.exe", PatternBytes(20000, 1));
    m_tree.Write("data/a.pak", PatternBytes(300000, 2));
    m_tree.Write("data/b.pak", PatternBytes(100000, 3));
  }

  // Publishes the tree as it stands and points its launcher settings at the server, on this machine only.
  void Publish()
  {
    // The version file must describe the final tree, so it comes first, and the package is made
    // from that state. Launcher.cfg is written last and is thus in neither of them.
    m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
    ASSERT_NO_FATAL_FAILURE(RepairTest::PublishRepairPackage(m_tree, m_server.Path(), m_nginx->Url()));
    m_tree.Write("Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPath = \"/patch/\"\nhostPort = " +
                                              std::to_string(m_nginx->Port()) + "\ntorrentLocalOnly = true\n");
  }
  std::vector<std::string> Args() const { return {KRTOOL_PATH, "repair", m_tree.Root()}; }

  GameTree m_tree;
  TempFolder m_server;
  std::optional<TestSupport::NginxServer> m_nginx{std::in_place, m_server.Path()};
};

TEST_F(KrtoolRepairTest, HealsTheInstallationAndPrintsTheRepairedFiles)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  const std::string original = ReadWholeFile(m_tree / "data/a.pak");
  // Changes the content but not the size, so only a check of the bytes can find it. The removed
  // file below is the other kind of damage. Both come after Publish, which would otherwise record
  // the damaged state as the right one.
  m_tree.ChangeByte("data/a.pak", 100);
  fs::remove(m_tree / "data/b.pak");

  const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess(Args());
  EXPECT_EQ(outcome.m_exitCode, 0) << outcome.m_out << outcome.m_err;
  for (const char* line : {"full check\n", "repair request\n", "download\n", "application\n",
                           "  repaired data/a.pak (300000 bytes, code 0)\n", "  repaired data/b.pak (100000 bytes, code 0)\n",
                           "the installation is intact\n"})
    EXPECT_NE(outcome.m_out.find(line), std::string::npos) << line << " in\n" << outcome.m_out;
  EXPECT_EQ(ReadWholeFile(m_tree / "data/a.pak"), original);
  EXPECT_EQ(ReadWholeFile(m_tree / "data/b.pak"), PatternBytes(100000, 3));
}

TEST_F(KrtoolRepairTest, AnIntactInstallationAsksTheServerNothing)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess(Args());
  EXPECT_EQ(outcome.m_exitCode, 0) << outcome.m_out << outcome.m_err;
  EXPECT_NE(outcome.m_out.find("the installation is intact"), std::string::npos) << outcome.m_out;
  // Publish writes the server's files directly to disk, so nginx's log starts empty and a single
  // request by the repair would show.
  EXPECT_TRUE(m_nginx->Requests().empty());
}

TEST_F(KrtoolRepairTest, AnInstallationThatCannotBeHealedExitsWithOne)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  m_tree.ChangeByte("data/a.pak", 100);
  // Stopped only after Publish, which needs the server's address and port for the package and the
  // settings. The repair then finds the damage but gets no answer.
  m_nginx.reset();
  const TestSupport::ProcessOutcome outcome = TestSupport::RunProcess(Args());
  EXPECT_EQ(outcome.m_exitCode, 1) << outcome.m_out << outcome.m_err;
  EXPECT_NE(outcome.m_out.find("Repair.OnServerError"), std::string::npos) << outcome.m_out;
}

// Many emptied files, and the repair killed as soon as the first is back: each file is then empty (old) or
// whole (repaired), never a part; a second repair heals the rest.
TEST_F(KrtoolRepairTest, AKillDuringTheApplicationLeavesEveryFileOldOrRepaired)
{
  // 300 files of 40000 bytes make 12000000 bytes to put in place, which leaves time to kill the
  // process between the first file and the last.
  constexpr int kFiles = 300;
  constexpr size_t kSize = 40000;
  auto name = [](int i) { return "many/f" + std::to_string(i) + ".pak"; };
  // Each file has a pattern seed of its own, 10 for the first and 309 for the last, so that
  // content put under a wrong name would not pass as repaired.
  for (int i = 0; i < kFiles; ++i)
    m_tree.Write(name(i), PatternBytes(kSize, 10 + unsigned(i)));
  ASSERT_NO_FATAL_FAILURE(Publish());
  for (int i = 0; i < kFiles; ++i)
    fs::resize_file(m_tree / name(i), 0);

  // Counts the files that are no longer empty. The overload with an error code is used because the
  // other process is replacing files during the count, and an exception would end the test.
  auto repairedCount = [&] {
    int count = 0;
    for (int i = 0; i < kFiles; ++i) {
      std::error_code error;
      count += fs::file_size(m_tree / name(i), error) != 0;
    }
    return count;
  };
  {
    TestSupport::ChildProcess repair(Args());
    // The limit keeps the test from hanging if the repair never puts a file in place; the
    // assertion after the block then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (repairedCount() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }  // SIGKILL
  // Counted again after the kill, when nothing changes the files any more.
  const int repaired = repairedCount();
  ASSERT_GT(repaired, 0) << "the application did not start in time";
  for (int i = 0; i < kFiles; ++i) {
    const std::string bytes = ReadWholeFile(m_tree / name(i));
    EXPECT_TRUE(bytes.empty() || bytes == PatternBytes(kSize, 10 + unsigned(i))) << name(i) << ": " << bytes.size();
  }
  RecordProperty("repairedBeforeTheKill", repaired);

  // Runs on whatever the kill left behind, without any cleaning up in between.
  const TestSupport::ProcessOutcome again = TestSupport::RunProcess(Args());
  EXPECT_EQ(again.m_exitCode, 0) << again.m_out << again.m_err;
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(ReadWholeFile(m_tree / name(i)), PatternBytes(kSize, 10 + unsigned(i))) << name(i);
}

}  // namespace
