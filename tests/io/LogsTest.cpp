#include "io/Logs.h"
#include "tests/io/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
