// krtool launch: the launcher's own start of the game, headless, with what the page would be told.
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

TEST(KrtoolLaunch, PrintsThePageEventsAndExitsWithTheStartsOutcome)
{
  struct Case {
    const char* mode;
    int exitCode;
    const char* out;
  };
  const Case cases[] = {
      {"status 0", 0, "[\"Game.OnEpayCheck\",\"0\"]\n[\"Game.OnPreRun\"]\n[\"Game.OnRun\"]\n"},
      {"status 7", 1, "[\"Game.OnEpayCheck\",\"0\"]\n[\"Game.OnPreRun\"]\n[\"Game.OnStartError\",\"7\"]\n"},
      {"exit 3", 1, "[\"Game.OnEpayCheck\",\"0\"]\n[\"Game.OnPreRun\"]\n[\"Game.OnStartError\",\"3\"]\n"},
  };
  for (const Case& c : cases) {
    TempFolder root;
    fs::create_directories(root / "bin");
    fs::copy_file(KR_FAKE_GAME, root / "bin/KRgame.exe");
    // The stream is a temporary that closes at the end of this statement, so the mode is on disk
    // before the launch below reads it.
    std::ofstream(root / "bin/fake-game.mode") << c.mode << "\n";
    TestSupport::ProcessOutcome outcome = TestSupport::RunProcess({KRTOOL_PATH, "launch", root.Path().string()});
    EXPECT_EQ(outcome.m_exitCode, c.exitCode) << c.mode << outcome.m_err;
    EXPECT_EQ(outcome.m_out, c.out) << c.mode;
    // The started game can outlive krtool, so the test ends it by the process id in the record's
    // first line, "pid <number>". With no record the line stays empty and no signal is sent.
    std::ifstream record(root / "bin/fake-game.record");
    std::string line;
    std::getline(record, line);
    if (line.rfind("pid ", 0) == 0)
      ::kill(std::stoi(line.substr(4)), SIGKILL);
  }
}

TEST(KrtoolLaunch, AGameRootIsRequired)
{
  EXPECT_EQ(TestSupport::RunProcess({KRTOOL_PATH, "launch"}).m_exitCode, 2);
}

}  // namespace
