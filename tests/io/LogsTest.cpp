#include "io/Logs.h"
#include "tests/io/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the test from <temp>/bin, as the launcher runs from the bin folder of the game.
class LogsTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_previous = std::filesystem::current_path();
    std::filesystem::create_directories(m_root / "bin");
    std::filesystem::current_path(m_root / "bin");
  }
  void TearDown() override { std::filesystem::current_path(m_previous); }

  std::filesystem::path LogPath(const std::string& name) const { return m_root.Path() / "Personal/Logs" / name; }

  TempFolder m_root;
  std::filesystem::path m_previous;
};

const char* const kStampedLine = "[A-Z][a-z][a-z] [A-Z][a-z][a-z] [0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+\n: ";

}  // namespace

TEST_F(LogsTest, EachCallStampsTheLineInTheNamedLogUnderPersonalLogs)
{
  std::wostream* log = OpenLog(L"stamp-test.log");
  ASSERT_NE(log, nullptr);
  *log << L"first " << 1 << std::endl;
  EXPECT_EQ(OpenLog(L"stamp-test.log"), log);
  *log << L"zweite Zeile \u00fc" << std::endl;

  const std::string text = ReadWholeFile(LogPath("stamp-test.log"));
  EXPECT_THAT(text, testing::MatchesRegex(std::string(kStampedLine) + "first 1\n" + kStampedLine +
                                          "zweite Zeile \xc3\xbc\n"));
}

TEST_F(LogsTest, ALogThatCannotBeOpenedIsNull)
{
  std::filesystem::create_directories(LogPath("folder.log"));
  EXPECT_EQ(OpenLog(L"folder.log"), nullptr);
}

TEST_F(LogsTest, AnElevatedLauncherLeavesItsLogsInThePlayersFolderToThePlayer)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act for another user";
  constexpr uid_t kPlayer = 65534;
  // The player's Personal folder, without its Logs folder yet.
  std::filesystem::create_directories(m_root / "Personal");
  ASSERT_EQ(chown((m_root / "Personal").c_str(), kPlayer, kPlayer), 0);
  ::setenv("PKEXEC_UID", std::to_string(kPlayer).c_str(), 1);
  std::wostream* log = OpenLog(L"elevated-test.log");
  ::unsetenv("PKEXEC_UID");
  ASSERT_NE(log, nullptr);
  struct stat info {};
  for (const std::filesystem::path& made : {LogPath(""), LogPath("elevated-test.log")}) {
    ASSERT_EQ(lstat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_uid, kPlayer) << made;
  }
}
