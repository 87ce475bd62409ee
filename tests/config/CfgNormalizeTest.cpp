// Runs the real krtool binary on a user settings file.
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
};

class CfgNormalizeTest : public testing::Test {
protected:
  Outcome Normalize(std::string_view input)
  {
    const std::string in = m_folder.WriteFile("Global.cfg", input).string();
    const std::string command = std::string(KRTOOL_PATH) + " cfg normalize " + in + " " +
                                (m_folder / "out.cfg").string() + " >" + (m_folder / "stdout.txt").string();
    const int status = std::system(command.c_str());
    Outcome outcome;
    if (WIFEXITED(status))
      outcome.exitCode = WEXITSTATUS(status);
    outcome.out = ReadWholeFile(m_folder / "stdout.txt");
    return outcome;
  }
  std::string Output() const { return ReadWholeFile(m_folder / "out.cfg"); }

  TempFolder m_folder;
};

TEST_F(CfgNormalizeTest, WritesTheFileAsTheLauncherAndListsFailedLines)
{
  const Outcome outcome = Normalize("\xEF\xBB\xBF; the user's notes\r\n"
                                    "muteAll = true\r\n"
                                    "localization = ENG\r\n"
                                    "localization = \"ENG\"\r\n"
                                    "hostPort = 80\r\n"
                                    "gfxResolution\r\n"
                                    "custom_key = 5\r\n");
  EXPECT_EQ(outcome.exitCode, 1);
  const std::string in = (m_folder / "Global.cfg").string();
  EXPECT_EQ(outcome.out, in + ":3: value is not quoted text, true, false or a number: localization = ENG\n" + in +
                           ":6: variable name used as a command: gfxResolution\n");

  const std::string saved = Output();
  EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF" "custom_key = 5\r\n" "download_full_background = 0\r\n"));
  EXPECT_NE(saved.find("\r\nlocalization = \"ENG\"\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nmuteAll = 1\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\nuse_crash_report = 1\r\n"), std::string::npos);
  // Keys of the launcher settings file and comments stay out.
  EXPECT_EQ(saved.find("host"), std::string::npos);
  EXPECT_EQ(saved.find("notes"), std::string::npos);
  EXPECT_TRUE(saved.ends_with("use_crash_report = 1\r\nuse_move_by_click = 1\r\nuse_playdock_start = 0\r\n"));

  // The normalised file is a fixed point.
  const Outcome again = Normalize(saved);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(Output(), saved);
}

TEST_F(CfgNormalizeTest, UnreadableInputIsAUsageError)
{
  const std::string command = std::string(KRTOOL_PATH) + " cfg normalize " + (m_folder / "absent.cfg").string() +
                              " " + (m_folder / "out.cfg").string() + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_FALSE(std::filesystem::exists(m_folder / "out.cfg"));
}

}  // namespace
