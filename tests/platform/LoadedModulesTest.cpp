// The loaded-module list against modules the test loads, maps and unloads in its own process.
#include "platform/LoadedModules.h"
#include "platform/Process.h"
#include "tests/io/TempFolder.h"
#include "tests/support/LibraryCopy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using testing::Contains;
using testing::Not;

TEST(LoadedModulesTest, ListsTheProgramAndEachFileOnceByItsAbsolutePath)
{
  const std::vector<std::string> modules = Platform::LoadedModules();
  EXPECT_THAT(modules, Contains(Platform::ExecutablePath()));
  for (const std::string& module : modules)
    EXPECT_EQ(module.front(), '/') << module;
  // The set drops repeats, so equal sizes mean that no path came twice.
  EXPECT_EQ(std::set<std::string>(modules.begin(), modules.end()).size(), modules.size()) << "a file listed twice";
}

TEST(LoadedModulesTest, ListsALibraryWhileItIsLoadedByItsExactPath)
{
  TempFolder folder;
  // Blanks and capitals are part of the path, as the map shows it.
  const std::string path = (folder / "Game Bin/Lib Z.so").string();
  {
    // The copy is loaded for the length of this scope. The path is declared outside it because the
    // last check needs it after the unloading.
    TestSupport::LoadedLibraryCopy library(path);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    const std::vector<std::string> modules = Platform::LoadedModules();
    EXPECT_EQ(std::count(modules.begin(), modules.end(), path), 1);
  }
  EXPECT_THAT(Platform::LoadedModules(), Not(Contains(path))) << "unloaded";
}

// A file mapped by the test itself `count` times with `protection`; unmapped when the object goes.
class FileMappings {
public:
  // A failed open or mapping is passed over silently, so the object may hold fewer than the
  // requested mappings. Tests must compare Count() with what they asked for before they rely on
  // it.
  FileMappings(const std::string& path, int protection, int count)
  {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; descriptor >= 0 && i < count; ++i)
      if (void* address = ::mmap(nullptr, kSize, protection, MAP_PRIVATE, descriptor, 0); address != MAP_FAILED)
        m_addresses.push_back(address);
    // A mapping stays valid after its descriptor is closed, so the file is held by the mappings
    // alone.
    if (descriptor >= 0)
      ::close(descriptor);
  }
  ~FileMappings()
  {
    for (void* address : m_addresses)
      ::munmap(address, kSize);
  }
  // A copy would hold the same addresses and unmap them a second time.
  FileMappings(const FileMappings&) = delete;
  FileMappings& operator=(const FileMappings&) = delete;

  size_t Count() const { return m_addresses.size(); }

  // The test files are written with exactly this many bytes, so the mapping does not reach past
  // their end.
  static constexpr size_t kSize = 8192;

private:
  std::vector<void*> m_addresses;
};

TEST(LoadedModulesTest, ListsFilesMappedAsCodeOnceAndLeavesOutDataMappings)
{
  TempFolder folder;
  const std::string data = folder.WriteFile("data.bin", std::string(FileMappings::kSize, 'd')).string();
  const std::string code = folder.WriteFile("code.bin", std::string(FileMappings::kSize, 'c')).string();
  FileMappings dataMappings(data, PROT_READ, 1);
  // The file is plain text and no library: execute permission on the mapping is what sets it apart
  // from data.bin. Two mappings give the list a chance to repeat the path. The mapping fails on a
  // file system mounted without execute permission, hence the count check.
  FileMappings codeMappings(code, PROT_READ | PROT_EXEC, 2);
  ASSERT_EQ(dataMappings.Count(), 1u);
  ASSERT_EQ(codeMappings.Count(), 2u) << "the temporary folder does not allow code to be mapped";

  const std::vector<std::string> modules = Platform::LoadedModules();
  EXPECT_THAT(modules, Not(Contains(data)));
  EXPECT_EQ(std::count(modules.begin(), modules.end(), code), 1) << "two mappings of one file";
}

}  // namespace
