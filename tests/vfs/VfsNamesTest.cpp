#include "vfs/VfsNames.h"

#include <gtest/gtest.h>

namespace {

using NVFS::MakeRelativePath;

TEST(VfsNames, MakeRelativePath)
{
  const struct {
    const char* root;
    const char* name;
    const char* result;
    bool relative;
  } cases[] = {
    {"", "a\\b.txt", "a/b.txt", false},                              // no root: straight from disk
    {"Resources/", "Resources/Launcher/x.htm", "Launcher/x.htm", true},
    {"Resources/", "rESOURCES\\Launcher\\x.htm", "Launcher/x.htm", true},  // the root compares without case
    {"Resources/", "C:\\Games\\x.htm", "C:/Games/x.htm", false},
    {"Resources/", "d:/x.htm", "d:/x.htm", false},
    {"Resources/", "C:x.htm", "C:x.htm", true},                       // no separator after the drive
    {"Resources/", "/HTMLResources/app.js", "HTMLResources/app.js", true},
    {"Resources/", "\\\\twice", "/twice", true},                      // only one separator is dropped
    {"Resources/", "Launcher\\res\\a.js", "Launcher/res/a.js", true},
  };
  for (const auto& c : cases) {
    const NVFS::RelativeName result = MakeRelativePath(c.root, c.name);
    EXPECT_EQ(result.name, c.result) << c.root << " + " << c.name;
    EXPECT_EQ(result.relative, c.relative) << c.root << " + " << c.name;
  }
}

TEST(VfsNames, MasksMatchLikeAFolderListing)
{
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
    {"noextension", "*.*", true}, {"a.pak", "*.pak", true},        {"A.PAK", "*.pak", true},
    {"a.pak.bak", "*.pak", false}, {"x_hd.pak", "*_hd.pak", true}, {"a.pa", "*.pak", false},
    {"ab.js", "?b.js", true},      {"b.js", "?b.js", false},       {"launcher.htm", "l*r.*", true},
    {"aaa", "*a*a*a*", true},      {"aa", "*a*a*a*", false},       {"", "*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NVFS::MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(VfsNames, FolderPrefixesEndAtASeparator)
{
  const struct {
    const char* path;
    const char* folder;
    bool recursive;
    bool inside;
  } cases[] = {
    {"a.txt", "", false, true},          {"dir/a.txt", "", false, false},    {"dir/a.txt", "", true, true},
    {"Dir\\a.txt", "dir", false, true},  {"dir/sub/a.txt", "DIR/", false, false},
    {"dir/sub/a.txt", "dir\\", true, true}, {"dirx/a.txt", "dir", true, false}, {"dir", "dir", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NVFS::IsInFolder(c.path, c.folder, c.recursive), c.inside) << c.path << " in " << c.folder;
}

TEST(VfsNames, ParentStepsLeaveTheRoot)
{
  EXPECT_TRUE(NVFS::LeavesRoot("../x"));
  EXPECT_TRUE(NVFS::LeavesRoot("a/../../x"));
  EXPECT_TRUE(NVFS::LeavesRoot("a\\..\\x"));
  EXPECT_TRUE(NVFS::LeavesRoot(".."));
  EXPECT_FALSE(NVFS::LeavesRoot("a/..b/x"));
  EXPECT_FALSE(NVFS::LeavesRoot("a/b../x.txt"));
}

}  // namespace
