#include "tests/io/TempFolder.h"
#include "vfs/FileNotifier.h"
#include "vfs/WinVFS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using NVFS::FileNotifier;

namespace {

// The names a notifier reports within `patience`, once at least one arrived and `wanted` is among them
// (or the time is up).
std::vector<std::string> WaitForChanges(NVFS::IFileNotifier& notifier, const std::string& wanted,
                                        std::chrono::milliseconds patience = std::chrono::seconds(5))
{
  std::vector<std::string> names;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    notifier.TakeChanges(&names);
    if (std::find(names.begin(), names.end(), wanted) != names.end())
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FileNotifier, SeesChangesInTheWholeSubtree)
{
  TempFolder folder;
  std::filesystem::create_directories(folder / "sub/deeper");
  Strong<FileNotifier> notifier = MakeStrong<FileNotifier>(folder.Path().string());
  ASSERT_TRUE(notifier->IsWatching());
  EXPECT_FALSE(notifier->TestAndClearChanged());

  folder.WriteFile("sub/deeper/page.htm", "x");
  EXPECT_TRUE(Contains(WaitForChanges(*notifier, "sub/deeper/page.htm"), "sub/deeper/page.htm"));

  // A folder made after the watch began is watched too.
  std::filesystem::create_directories(folder / "late");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  folder.WriteFile("late/file.js", "y");
  EXPECT_TRUE(Contains(WaitForChanges(*notifier, "late/file.js"), "late/file.js"));

  std::filesystem::rename(folder / "late/file.js", folder / "late/renamed.js");
  const std::vector<std::string> renamed = WaitForChanges(*notifier, "late/renamed.js");
  EXPECT_TRUE(Contains(renamed, "late/renamed.js"));

  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  notifier->TakeChanges(nullptr);
  EXPECT_FALSE(notifier->TakeChanges(nullptr));
  folder.WriteFile("flag.txt", "z");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool changed = false;
  while (!changed && std::chrono::steady_clock::now() < deadline) {
    changed = notifier->TestAndClearChanged();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(changed);
  // One write is several events (create, modify, close); let the watcher take the rest before the flag is
  // cleared, so that what is tested is the clearing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  notifier->TestAndClearChanged();
  EXPECT_FALSE(notifier->TestAndClearChanged());
}

TEST(FileNotifier, DestroyingOneNotifierDoesNotStopAnother)
{
  TempFolder folder;
  Strong<FileNotifier> first = MakeStrong<FileNotifier>(folder.Path().string());
  Strong<FileNotifier> second = MakeStrong<FileNotifier>(folder.Path().string());
  second.Reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  folder.WriteFile("after.txt", "x");
  EXPECT_TRUE(Contains(WaitForChanges(*first, "after.txt"), "after.txt"));
}

TEST(FileNotifier, MissingFolderIsNotWatched)
{
  TempFolder folder;
  Strong<FileNotifier> notifier = MakeStrong<FileNotifier>((folder / "missing").string());
  EXPECT_FALSE(notifier->IsWatching());
  EXPECT_FALSE(notifier->TakeChanges(nullptr));
}

TEST(FileNotifier, FileSystemNotifiesOnItsRoot)
{
  TempFolder folder;
  Strong<NVFS::CWinVFS> vfs = MakeStrong<NVFS::CWinVFS>(folder.Path().string() + "/");
  std::filesystem::create_directories(folder / "res");
  Strong<NVFS::IFileNotifier> notifier = vfs->CreateNotifier("res");
  EXPECT_EQ(notifier->GetFolder(), folder.Path().string() + "/res");
  folder.WriteFile("res/a.css", "x");
  EXPECT_TRUE(Contains(WaitForChanges(*notifier, "a.css"), "a.css"));
  EXPECT_EQ(vfs->CreateNotifier("")->GetFolder(), folder.Path().string() + "/");
}

}  // namespace
