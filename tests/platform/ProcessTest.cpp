// Starting programs: what a started program sees of its parent, and that it is reaped when it ends.
#include "platform/MainLoop.h"
#include "platform/Process.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie); 0 when the process is gone.
char ProcessState(pid_t pid)
{
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

TEST(ProcessTest, StartedProgramIsOurChildWithArgumentsAsGiven)
{
  TempFolder folder;
  std::filesystem::path out = folder.Path() / "out";
  // A path with a blank and both quotes stays one argument.
  std::string awkward = folder.Path().string() + "/it's a \"name\"";
  Platform::StartResult started = Platform::StartProcess(
      "/bin/sh", {"-c", "printf '%s|%s' \"$PPID\" \"$1\" > \"$0\"", out.string(), awkward});
  ASSERT_TRUE(started) << started.m_error;
  for (int i = 0; i < 500 && ReadFile(out).find('|') == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFile(out), std::to_string(getpid()) + "|" + awkward);
}

TEST(ProcessTest, EndedChildIsReapedByTheMainLoop)
{
  Platform::StartResult started = Platform::StartProcess("/bin/true", {});
  ASSERT_TRUE(started) << started.m_error;
  for (int i = 0; i < 500 && ProcessState(started.m_pid) != 0; ++i)
    Platform::RunMainLoopFor(10);
  EXPECT_EQ(ProcessState(started.m_pid), 0) << "still there, state " << ProcessState(started.m_pid);
}

TEST(ProcessTest, ProgramThatCannotStartSaysWhy)
{
  Platform::StartResult started = Platform::StartProcess("/nonexistent/program", {});
  EXPECT_FALSE(started);
  EXPECT_FALSE(started.m_error.empty());
}

}  // namespace
