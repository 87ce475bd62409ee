// The "in use" test against real processes that hold a file in each of the ways it looks at, and in ways
// that must not count.
#include "platform/FilesInUse.h"
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Platform::FileUse;

bool WaitFor(const std::function<bool()>& condition)
{
  for (int i = 0; i < 1000; ++i) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A shell that sets up its hold on the file ("$1"), says so by creating "$2", and waits.
std::unique_ptr<TestSupport::ChildProcess> HoldWithShell(const std::string& setup, const fs::path& file,
                                                         const fs::path& ready)
{
  return std::make_unique<TestSupport::ChildProcess>(std::vector<std::string>{
      "sh", "-c", setup + " && : > \"$2\" && exec sleep 1000", "holder", file.string(), ready.string()});
}

struct HoldCase {
  const char* name;
  const char* setup;  // shell commands that take hold of "$1"
  FileUse expected;
};

class FilesInUseHoldTest : public testing::TestWithParam<HoldCase> {};

TEST_P(FilesInUseHoldTest, ReportsHowAnotherProcessHoldsTheFile)
{
  TempFolder folder;
  const fs::path file = folder.WriteFile("Launcher.exe", "old launcher");
  const fs::path other = folder.WriteFile("other.dll", "untouched");
  const fs::path ready = folder / "ready";
  auto holder = HoldWithShell(GetParam().setup, file, ready);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(ready); }));

  // Through another spelling of the same path: the test matches the file, not the text.
  const fs::path spelled = folder / "." / "Launcher.exe";
  EXPECT_EQ(Platform::FindFileUses({other, spelled, folder / "missing"}),
            (std::vector<FileUse>{FileUse::None, GetParam().expected, FileUse::None}));
}

INSTANTIATE_TEST_SUITE_P(
    Holds, FilesInUseHoldTest,
    testing::Values(HoldCase{"OpenForAppending", "exec 3>>\"$1\"", FileUse::OpenForWriting},
                    HoldCase{"OpenForReadingAndWriting", "exec 3<>\"$1\"", FileUse::OpenForWriting},
                    HoldCase{"OpenForReadingOnly", "exec 3<\"$1\"", FileUse::None},
                    HoldCase{"ExclusiveFlock", "exec 3<\"$1\" && flock -x 3", FileUse::Locked},
                    HoldCase{"SharedFlock", "exec 3<\"$1\" && flock -s 3", FileUse::Locked},
                    HoldCase{"NothingHeld", "true", FileUse::None}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST(FilesInUseTest, ARunningProgramAndAFileItWasReplacedByAreTold)
{
  TempFolder folder;
  const fs::path program = folder / "Launcher.exe";
  fs::copy_file("/usr/bin/sleep", program);
  TestSupport::ChildProcess running({program.string(), "1000"});
  ASSERT_TRUE(WaitFor([&] { return Platform::FindFileUses({program})[0] != FileUse::None; }));
  EXPECT_EQ(Platform::FindFileUses({program})[0], FileUse::MappedAsCode);
  EXPECT_EQ(Platform::FilesInUse({folder / "Launcher.cfg", program}), std::vector<fs::path>{program});

  // Once a new file was renamed over the path, the running program holds only the old inode.
  const fs::path replacement = folder.WriteFile("Launcher.new", "new launcher");
  fs::rename(replacement, program);
  EXPECT_EQ(Platform::FindFileUses({program})[0], FileUse::None);
}

TEST(FilesInUseTest, ThisProcessesOwnHoldDoesNotCount)
{
  TempFolder folder;
  const fs::path file = folder.WriteFile("game.version", "version");
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(::flock(descriptor, LOCK_EX), 0);
  EXPECT_EQ(Platform::FindFileUses({file})[0], FileUse::None);
  ::close(descriptor);
}

}  // namespace
