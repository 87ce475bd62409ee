// The leftovers of a writer killed before its commit: found by their name and their dead writer, nothing else.
#include "io/AtomicFile.h"
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(AtomicFile, AKilledWritersTemporaryFileNamesItsTarget)
{
  TempFolder folder;
  const std::string target = folder / "data.pak";
  const pid_t writer = ::fork();
  if (writer == 0) {
    IO::AtomicFileWriter file(target);
    file.Write(std::string_view("half of it"));
    ::_exit(file.IsOpen() ? 0 : 1);  // ends without Commit and without the writer's clean-up
  }
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<fs::path> left(fs::directory_iterator(folder.Path()), fs::directory_iterator());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(IO::StaleTemporaryTarget(left[0]), target);
  EXPECT_FALSE(fs::exists(target));
}

TEST(AtomicFile, OnlyTheTemporariesOfEndedWritersAreStale)
{
  const std::string dead = std::to_string(TestSupport::EndedProcessId());
  const std::string self = std::to_string(::getpid());
  struct Case {
    std::string path;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"/g/data/a.pak.tmp" + dead + ".0", "/g/data/a.pak"},
      {"/g/data/a.tmp.pak.tmp" + dead + ".12", "/g/data/a.tmp.pak"},
      {"/g/data/a.pak.tmp" + self + ".0", std::nullopt},  // this process's writer may be at work
      {"/g/data/a.pak.tmp1.0", std::nullopt},             // a running process
      {"/g/data/a.pak.tmp" + dead, std::nullopt},
      {"/g/data/a.pak.tmp" + dead + ".", std::nullopt},
      {"/g/data/a.pak.tmp" + dead + ".1x", std::nullopt},
      {"/g/data/a.pak.tmpx" + dead + ".1", std::nullopt},
      {"/g/data/a.pak.tmp0.1", std::nullopt},
      {"/g/data/a.pak.tmp99999999999.1", std::nullopt},
      {"/g/data/.tmp" + dead + ".1", std::nullopt},
      {"/g/data/a.pak", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IO::StaleTemporaryTarget(c.path), c.target) << c.path;
}

}  // namespace
