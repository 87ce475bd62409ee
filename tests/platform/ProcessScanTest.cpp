// The process scan against the real /proc: what one walk lists of a running child and of one that ended.
#include "platform/ProcessScan.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

// The scan's entry for `pid`; none when the scan does not list it.
std::optional<Platform::ScannedProcess> Scanned(pid_t pid)
{
  for (const Platform::ScannedProcess& process : Platform::ProcessScan())
    if (process.Pid() == pid)
      return process;
  return std::nullopt;
}

TEST(ProcessScanTest, ListsARunningChildWithItsProgramAndForgetsItOnceItEnded)
{
  const char* argv[] = {"/bin/sleep", "1000", nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  std::optional<Platform::ScannedProcess> running = Scanned(child);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->Executable(), std::filesystem::canonical("/bin/sleep").string());
  EXPECT_EQ(running->ProcFolder(), "/proc/" + std::to_string(child));
  EXPECT_TRUE(Scanned(getpid())) << "this process too";

  ASSERT_EQ(kill(child, SIGKILL), 0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(Scanned(child));
  EXPECT_EQ(running->Executable(), "") << "an ended process's details read empty";
}

}  // namespace
