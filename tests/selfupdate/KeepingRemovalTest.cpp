// The self-update's recursive deletion and what it keeps, on real folders.
#include "launcher/selfupdate/KeepingRemoval.h"
#include "tests/io/TempFolder.h"
#include "tests/support/GameTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Lists files and also empty folders, so a folder that a removal emptied but left behind shows up
// in the comparison. Folders with content are implied by the paths below them.
std::set<std::string> FilesUnder(const fs::path& root)
{
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_directory() || fs::is_empty(entry.path()))
      files.insert(entry.path().lexically_relative(root).generic_string());
  return files;
}

TEST(KeepingRemovalTest, KeepsPersonalFoldersModsInDataAndTheRunningFolderAndDeletesTheRest)
{
  TempFolder root;
  // Each file holds its own path as content. The list pairs near misses: "data/mods" with
  // "data/Mods" and "game/mods", and the running folder with the torrent right beside it.
  for (const char* file : {"bin/Launcher.exe", "bin/KRgame.exe", "Profiles/game.version", "Personal/Global.cfg",
                           "Personal/Logs/torrents.log", "Profiles/MyPersonalMacros.txt", "data/mods/big.pak",
                           "data/other.pak", "userdata/mods/x.pak", "game/mods/y.pak", "data/Mods/z.pak",
                           "Patches/Temp/LAUNCHERab12cd/Launcher/Launcher.exe",
                           "Patches/Temp/LAUNCHERab12cd/Launcher.torrent", "Patches/old.torrent"})
    WriteBytes(root / file, file);
  fs::create_directories(root / "empty/folder");

  // Keeping something is not a failure, so the result is true although files remain.
  // "userdata/mods" survives too, since the folder before "mods" only has to end in "data". Of the
  // temporary copy only the running folder stays; its sibling "Launcher.torrent" goes.
  EXPECT_TRUE(SelfUpdate::RemoveKeeping(root.Path(), root / "Patches/Temp/LAUNCHERab12cd/Launcher"));

  // "mods" and "data" are compared as they are written; "personal" in any letter case.
  EXPECT_EQ(FilesUnder(root.Path()),
            (std::set<std::string>{"Personal/Global.cfg", "Personal/Logs/torrents.log", "Profiles/MyPersonalMacros.txt",
                                   "data/mods/big.pak", "userdata/mods/x.pak",
                                   "Patches/Temp/LAUNCHERab12cd/Launcher/Launcher.exe"}));
}

TEST(KeepingRemovalTest, DeletesTheFolderItselfWhenNothingIsKeptAndAMissingFolderIsNoFailure)
{
  TempFolder parent;
  const fs::path copy = parent / "LAUNCHERxy";
  WriteBytes(copy / "Launcher/Launcher.exe", "x");
  WriteBytes(copy / "Launcher.torrent", "t");
  // The trailing slash gives the path an empty last component; the folder itself must still be
  // deleted. "elsewhere" lies outside it, so nothing inside is protected.
  EXPECT_TRUE(SelfUpdate::RemoveKeeping(copy.string() + "/", parent / "elsewhere"));
  EXPECT_FALSE(fs::exists(copy));
  // The folder is gone after the first call, so this one covers the missing folder.
  EXPECT_TRUE(SelfUpdate::RemoveKeeping(copy, parent / "elsewhere"));
}

TEST(KeepingRemovalTest, AFileThatCannotBeDeletedFailsTheRemovalAndStays)
{
  TempFolder root;
  WriteBytes(root / "bin/held.dll", "held");
  WriteBytes(root / "bin/other.dll", "other");
  // An immutable file cannot be deleted, not even by root.
  if (std::system(("chattr +i '" + (root / "bin/held.dll").string() + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "chattr +i is not allowed here";
  // The result is stored rather than checked here, so that the flag is lifted before any check;
  // otherwise the temporary folder could not be cleaned up.
  const bool removed = SelfUpdate::RemoveKeeping(root.Path(), root / "elsewhere");
  std::system(("chattr -i '" + (root / "bin/held.dll").string() + "'").c_str());
  EXPECT_FALSE(removed);
  EXPECT_TRUE(fs::exists(root / "bin/held.dll"));
}

}  // namespace
