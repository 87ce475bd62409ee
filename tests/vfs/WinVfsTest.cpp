/*
 * Runs CWinVFS over real folders and zip packs and checks which copy of a name it serves, lists or
 * locks. The usual path is to build zip bytes with BuildZip, write them beside the root, construct
 * the file system over the root, add the pack with a priority and then read by name. The disk copy
 * of an indexed name is compared at its first lookup and the answer is kept, so a test that
 * changes a file after reading it calls InvalidateFile before it reads again. gtest makes a new
 * fixture, and with it a new m_folder, for each test.
 */
#include "nstl/StrProc.h"
#include "tests/nstl/CaptureReports.h"
#include "tests/vfs/VfsTestSupport.h"
#include "vfs/VfsFileStream.h"
#include "vfs/WinVFS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

using NVFS::CWinVFS;
using VfsTest::BuildZip;
using VfsTest::Dos;
using VfsTest::Member;

namespace {

// Has to outrank priority 1 as well as 0. Its value, 0x80000000, does so only in unsigned
// comparison; as a signed 32-bit number it would be negative and lose to both.
constexpr uint32_t kPreferred = NVFS::CFileEntry::kPreferredPack;

// A root folder on disk with packs kept beside it (outside the root).
class WinVfsTest : public testing::Test {
protected:
  // The trailing slash is needed because tests append names and masks directly: Root() + "a.js"
  // must give root/a.js, not roota.js.
  std::string Root() const { return (m_folder / "root").string() + "/"; }

  // gtest calls this before each test body, so a file system constructed there finds an existing
  // and still empty root.
  void SetUp() override { std::filesystem::create_directories(m_folder / "root"); }

  // Returns the full path in the wide form that AddPack and FindPack take. Writing the same name
  // again replaces the pack, which the table-driven tests rely on: each round drops its file
  // system at the end of the loop body before the next round rewrites the file.
  std::wstring WritePack(const std::string& name, const std::vector<Member>& members)
  {
    const std::string path = (m_folder / name).string();
    m_folder.WriteFile(name, BuildZip(members));
    return StrProc::AnsiToWide(path);
  }

  // A file under the root with the given modification time.
  void WriteDiskFile(const std::string& name, const std::string& content, uint32_t modified)
  {
    const std::filesystem::path path = m_folder / "root" / name;
    std::filesystem::create_directories(path.parent_path());
    m_folder.WriteFile("root/" + name, content);
    // The stamp goes on last, because writing the content sets the modification time to the
    // present.
    VfsTest::SetModified(path, modified);
  }

  // Opens by name and returns the whole content. A null stream becomes "<missing>", so an absent
  // name cannot be mistaken for an empty file, and a null buffer is replaced by "" before the
  // string is built. The length comes from the stream, so zero bytes in the content are kept.
  static std::string Read(CWinVFS& vfs, const NVFS::FileName& name)
  {
    Strong<CDataStream> stream = vfs.OpenFile(name);
    return stream ? std::string(stream->GetBuffer() ? stream->GetBuffer() : "", stream->GetSize()) : "<missing>";
  }

  TempFolder m_folder;
};

// Priority is compared first and the time stamp only breaks a tie. With 1/2000 against 0/2010 the
// first pack wins although it is ten years older; with 0/2000 against 0/2005 the newer second one
// wins. If both are equal, the pack added first keeps the name, so the order of the two AddPack
// calls is part of each case.
TEST_F(WinVfsTest, PriorityAndTimeStampDecideBetweenPacks)
{
  const struct {
    const char* what;
    uint32_t firstPriority, firstStamp, secondPriority, secondStamp;
    const char* winner;
  } cases[] = {
    {"newer second pack", 0, Dos(2000, 1, 1), 0, Dos(2005, 1, 1), "second"},
    {"newer first pack", 0, Dos(2005, 1, 1), 0, Dos(2000, 1, 1), "first"},
    {"equal stamps: the first added", 0, Dos(2003, 3, 3), 0, Dos(2003, 3, 3), "first"},
    {"priority 1 over a newer priority 0", 1, Dos(2000, 1, 1), 0, Dos(2010, 1, 1), "first"},
    {"priority 1 added after priority 0", 0, Dos(2010, 1, 1), 1, Dos(2000, 1, 1), "second"},
    {"preferred over priority 1", kPreferred, Dos(2000, 1, 1), 1, Dos(2010, 1, 1), "first"},
  };
  for (const auto& c : cases) {
    // Each row needs its own file system, as packs added in an earlier row would still compete for
    // same.txt.
    Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
    ASSERT_TRUE(vfs->AddPack(WritePack("first.pak", {{"same.txt", "first", 0, c.firstStamp}}), c.firstPriority));
    ASSERT_TRUE(vfs->AddPack(WritePack("second.pak", {{"same.txt", "second", 0, c.secondStamp}}), c.secondPriority));
    EXPECT_EQ(Read(*vfs, "same.txt"), c.winner) << c.what;
  }
}

// A disk file takes a name from a pack only when both conditions hold: the pack has priority 0 and
// the file is newer than the member. The member is always stamped 2000, so the 2010 file wins
// against priority 0 and the 1995 file does not, while priority 1 and the preferred pack keep the
// name even against 2010.
TEST_F(WinVfsTest, FolderFileReplacesOnlyOlderPriorityZeroMembers)
{
  const struct {
    const char* what;
    uint32_t priority;
    uint32_t diskStamp;
    const char* served;
  } cases[] = {
    {"newer disk file, priority 0", 0, Dos(2010, 1, 1), "disk"},
    {"older disk file, priority 0", 0, Dos(1995, 1, 1), "pack"},
    {"newer disk file, priority 1", 1, Dos(2010, 1, 1), "pack"},
    {"newer disk file, preferred pack", kPreferred, Dos(2010, 1, 1), "pack"},
  };
  for (const auto& c : cases) {
    // Written before the first lookup of the name, since that lookup fixes the choice between disk
    // and pack.
    WriteDiskFile("page.htm", "disk", c.diskStamp);
    Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
    ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"page.htm", "pack", 0, Dos(2000, 1, 1)}}), c.priority));
    EXPECT_EQ(Read(*vfs, "page.htm"), c.served) << c.what;
    NVFS::FileInfo info;
    // The reported time must belong to the copy that was read: 2010 in the first row, the member's
    // 2000 in the other three.
    ASSERT_TRUE(vfs->GetFileInfo(&info, "page.htm"));
    // The std::string wrapper makes this a comparison of text; == on two const char pointers would
    // compare addresses.
    EXPECT_EQ(info.lastWriteTime, std::string(c.served) == "disk" ? c.diskStamp : Dos(2000, 1, 1)) << c.what;
  }
}

TEST_F(WinVfsTest, DiskIsComparedLazilyUntilTheNameIsInvalidated)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"a.js", "pack"}}), 0));
  // This read settles a.js on the pack while no disk file exists. Without it, the file written
  // next would be met at the first lookup and "disk" would be served at once.
  EXPECT_EQ(Read(*vfs, "a.js"), "pack");
  WriteDiskFile("a.js", "disk", Dos(2020, 1, 1));
  EXPECT_EQ(Read(*vfs, "a.js"), "pack");  // checked already
  // InvalidateFile takes a full name under the root here and a relative one in the next test; both
  // must reach the same index entry.
  vfs->InvalidateFile(Root() + "a.js");
  EXPECT_EQ(Read(*vfs, "a.js"), "disk");
}

// InvalidateFile has two outcomes once the disk file is gone: a name that a pack also holds falls
// back to the member, and a name known only from disk stops existing.
TEST_F(WinVfsTest, DeletedFolderFileGivesWayToThePackMemberAgain)
{
  WriteDiskFile("a.js", "disk", Dos(2020, 1, 1));
  WriteDiskFile("only-disk.js", "disk", Dos(2020, 1, 1));
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"a.js", "pack"}}), 0));
  // Both names are looked up before the files are removed, so that there is a kept disk answer for
  // InvalidateFile to drop.
  EXPECT_EQ(Read(*vfs, "a.js"), "disk");
  EXPECT_TRUE(vfs->IsFileExist("only-disk.js"));
  std::filesystem::remove(m_folder / "root/a.js");
  std::filesystem::remove(m_folder / "root/only-disk.js");
  vfs->InvalidateFile("a.js");
  vfs->InvalidateFile("only-disk.js");
  EXPECT_EQ(Read(*vfs, "a.js"), "pack");
  EXPECT_FALSE(vfs->IsFileExist("only-disk.js"));
}

// Members without content and members marked as folders (attribute 0x10) stay out of the index,
// while the rest of the pack is served as usual. A pack that yields no members at all, or one that
// is rejected, makes AddPack return false.
TEST_F(WinVfsTest, EmptyAndFolderMembersAreNotIndexed)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"empty.txt", ""},
                                              {"folder.txt", "not a file", 0, Dos(2001, 1, 1), 0x10},
                                              {"real.txt", "real"}}),
                           0));
  EXPECT_FALSE(vfs->IsFileExist("empty.txt"));
  EXPECT_FALSE(vfs->IsFileExist("folder.txt"));
  // The lookup above missed this name and no InvalidateFile follows, so the read succeeds only
  // because a miss is not remembered. The old stamp of 1990 does not matter, as the empty member
  // was never indexed and nothing competes with the file.
  WriteDiskFile("empty.txt", "from disk", Dos(1990, 1, 1));
  EXPECT_EQ(Read(*vfs, "empty.txt"), "from disk");
  EXPECT_FALSE(vfs->AddPack(WritePack("nothing.pak", {}), 0));
  std::wstring rejected = StrProc::AnsiToWide((m_folder / "rejected.pak").string());
  // Compression method 12 makes the archive reject the whole pack, and a refused pack must not be
  // left behind for FindPack to return.
  m_folder.WriteFile("rejected.pak", BuildZip({{"x", "y", 12}}));
  CaptureReports([&] { EXPECT_FALSE(vfs->AddPack(rejected, 0)); });
  EXPECT_FALSE(vfs->FindPack(rejected));
}

// The one member is reached through any mix of case and slashes, with a leading slash, and through
// a full name that starts with the root.
TEST_F(WinVfsTest, NamesIgnoreCaseAndSlashDirection)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"Launcher/Res/Page.HTM", "page"}}), 0));
  for (const char* name : {"Launcher/Res/Page.HTM", "launcher\\res\\page.htm", "LAUNCHER/res\\PAGE.htm", "/launcher/res/page.htm"})
    EXPECT_EQ(Read(*vfs, name), "page") << name;
  EXPECT_EQ(Read(*vfs, Root() + "launcher/RES/page.htm"), "page");  // a full name under the root
}

TEST_F(WinVfsTest, NamesThatAreNotRelativeComeFromDisk)
{
  // A drive-letter name: on Linux "C:" is a folder of the working directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  // "C:/data" is a relative path on Linux, so the working directory has to be the test folder
  // while the file is created and read. It is set back below before other tests run.
  std::filesystem::current_path(m_folder.Path());
  std::filesystem::create_directories("C:/data");
  m_folder.WriteFile("C:/data/x.txt", "disk");
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  // The drive-letter member is reported and left out, yet AddPack still succeeds and x.txt from
  // the same pack is served. The ASSERT_TRUE leaves only the lambda when it fails; the test body
  // would go on.
  const std::string reports =
    CaptureReports([&] { ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"C:/data/x.txt", "pack"}, {"x.txt", "pack"}}), 0)); });
  EXPECT_NE(reports.find("Zip must hold only relative pathes"), std::string::npos);
  EXPECT_EQ(Read(*vfs, "C:\\data\\x.txt"), "disk");
  EXPECT_EQ(Read(*vfs, "x.txt"), "pack");
  std::filesystem::current_path(previous);

  // An empty root serves every name from disk.
  Strong<CWinVFS> plain = MakeStrong<CWinVFS>("");
  m_folder.WriteFile("root/file.txt", "plain");
  EXPECT_EQ(Read(*plain, (m_folder / "root/file.txt").string()), "plain");
}

// Both spellings lead one level above the root, where outside.txt really exists. In
// sub\..\..\outside.txt the first parent step cancels sub and the second one leaves the root. The
// file must count as missing for reading and for the existence check alike.
TEST_F(WinVfsTest, ParentStepsDoNotLeaveTheRoot)
{
  m_folder.WriteFile("outside.txt", "secret");
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  EXPECT_EQ(Read(*vfs, "../outside.txt"), "<missing>");
  EXPECT_EQ(Read(*vfs, "sub\\..\\..\\outside.txt"), "<missing>");
  EXPECT_FALSE(vfs->IsFileExist("../outside.txt"));
}

TEST_F(WinVfsTest, ListingsMergePacksAndDisk)
{
  WriteDiskFile("Launcher/res/disk.js", "d", Dos(2015, 1, 1));
  WriteDiskFile("Launcher/res/old.js", "o", Dos(1999, 1, 1));
  WriteDiskFile("Launcher/res/zero.js", "", Dos(2015, 1, 1));
  WriteDiskFile("Launcher/.hidden/h.js", "h", Dos(2015, 1, 1));
  WriteDiskFile("Launcher/disk/sub.txt", "s", Dos(2015, 1, 1));
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"Launcher/res/a.js", "a"},
                                              {"Launcher/res/b.css", "b"},
                                              {"Launcher/res/img/c.png", "c"},
                                              {"Launcher/resX/d.js", "d"},
                                              {"top.txt", "t"}}),
                           0));
  const struct {
    const char* folder;
    const char* mask;
    bool recursive;
    uint32_t since;
    std::vector<std::string> names;
  } cases[] = {
    {"Launcher/res", "*.js", false, Dos(2010, 1, 1), {"Launcher/res/a.js", "Launcher/res/disk.js"}},
    {"Launcher\\res\\", "*.*", true, 0,
     {"Launcher/res/a.js", "Launcher/res/b.css", "Launcher/res/disk.js", "Launcher/res/img/c.png", "Launcher/res/old.js"}},
    {"", "*.*", false, 0, {"top.txt"}},
    {"LAUNCHER/RESX", "*.*", false, 0, {"Launcher/resX/d.js"}},  // the index ignores case (the disk does not)
    {"Launcher", "*.js", true, 0,
     {"Launcher/res/a.js", "Launcher/res/disk.js", "Launcher/res/old.js", "Launcher/resX/d.js"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    vfs->GetDirFiles(&names, c.folder, c.mask, c.recursive, c.since);
    EXPECT_EQ(names, c.names) << c.folder << " " << c.mask;
  }
  std::vector<std::string> all;
  vfs->GetDirFiles(&all, "", "*.*", true, 0);
  EXPECT_EQ(all.size(), 8u);  // the five members, three non-empty visible disk files
  WriteDiskFile("Launcher/res/later.js", "l", Dos(2016, 1, 1));
  // The file appeared after the listings above; InvalidateFile is what makes the file system take
  // up the new name.
  vfs->InvalidateFile("Launcher/res/later.js");
  std::vector<std::string> later;
  vfs->GetDirFiles(&later, "Launcher/res", "l*.js", false, 0);
  EXPECT_EQ(later, std::vector<std::string>{"Launcher/res/later.js"});

  std::vector<std::string> folders;
  // Only direct subfolders are returned, so res/img is absent, and they are joined with
  // backslashes, unlike file listings. Launcher\disk is known from disk alone and Launcher\resX
  // from the pack alone.
  vfs->GetSubFolders(&folders, "Launcher");
  EXPECT_EQ(folders, (std::vector<std::string>{"Launcher\\disk", "Launcher\\res", "Launcher\\resX"}));
  folders.clear();
  vfs->GetSubFolders(&folders, "");
  EXPECT_EQ(folders, std::vector<std::string>{"Launcher"});
}

// The constructor finds packs by itself, in packs and in the deeper mods/addons, and ranks them by
// its two other arguments: names ending in the suffix get priority 1, listed packs become
// preferred, others get 0. The list says packs/base.pak while the file is Base.pak, so that match
// ignores case. notes.txt holds valid zip bytes but is passed over for its extension.
TEST_F(WinVfsTest, ConstructionScansThePackFolders)
{
  std::filesystem::create_directories(m_folder / "root/packs");
  std::filesystem::create_directories(m_folder / "root/mods/addons");
  m_folder.WriteFile("root/packs/Base.pak", BuildZip({{"a.txt", "base", 0, Dos(2000, 1, 1)}, {"b.txt", "base"}}));
  m_folder.WriteFile("root/packs/extra_hd.pak", BuildZip({{"a.txt", "hd", 0, Dos(1990, 1, 1)}}));
  m_folder.WriteFile("root/mods/addons/mod.pak", BuildZip({{"b.txt", "mod", 0, Dos(2010, 1, 1)}, {"c.txt", "mod"}}));
  m_folder.WriteFile("root/packs/notes.txt", BuildZip({{"d.txt", "not a pack name"}}));
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root(), "_hd.pak", std::vector<std::string>{"packs/base.pak"});
  EXPECT_EQ(Read(*vfs, "a.txt"), "base");  // preferred (0x80000000) over the suffix pack (1)
  // The copy in mod.pak is stamped 2010, but a newer stamp does not help against a preferred pack.
  EXPECT_EQ(Read(*vfs, "b.txt"), "base");
  EXPECT_EQ(Read(*vfs, "c.txt"), "mod");
  EXPECT_FALSE(vfs->IsFileExist("d.txt"));
  EXPECT_TRUE(vfs->GetFileEntry("a.txt")->IsFromPreferredPack());
  EXPECT_FALSE(vfs->GetFileEntry("c.txt")->IsFromPreferredPack());
  EXPECT_TRUE(vfs->FindPack(StrProc::AnsiToWide(Root() + "packs/extra_hd.pak")));

  // A mask after the root limits which packs are loaded. With no suffix and no preferred list the
  // packs rank equally and stamps decide: a.txt of 2000 beats the 1990 one.
  Strong<CWinVFS> noSuffix = MakeStrong<CWinVFS>(Root() + "*.pak");
  EXPECT_EQ(Read(*noSuffix, "a.txt"), "base");
  EXPECT_EQ(Read(*noSuffix, "b.txt"), "mod");  // newer, equal priority
  // Only extra_hd.pak fits this mask, so a.txt now comes from it and c.txt, held by mod.pak, is
  // unknown.
  Strong<CWinVFS> masked = MakeStrong<CWinVFS>(Root() + "extra*");
  EXPECT_EQ(Read(*masked, "a.txt"), "hd");
  EXPECT_FALSE(masked->IsFileExist("c.txt"));
}

TEST_F(WinVfsTest, MemoryBlockPackIsServedWithoutCopies)
{
  const std::string block = BuildZip({{"Launcher/res/launcher.htm", "<html>"}, {"deflated.js", std::string(5000, 'j'), 8}});
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  // The name only identifies the pack; its bytes come from the block. The block must outlive the
  // file system and its streams, since stored members point into it.
  ASSERT_TRUE(vfs->AddPack(L"LauncherResources.pak", 0, block.data(), block.size()));
  Strong<CDataStream> page = vfs->OpenFile("Launcher/res/launcher.htm");
  ASSERT_TRUE(page);
  // Equal addresses prove that the stored member is a view. The deflated member cannot be one, as
  // its content exists only after inflating.
  EXPECT_EQ(page->GetBuffer(), block.data() + block.find("<html>"));
  EXPECT_EQ(Read(*vfs, "deflated.js"), std::string(5000, 'j'));
  EXPECT_TRUE(vfs->FindPack(L"LauncherResources.pak"));
  EXPECT_FALSE(vfs->FindPack(L"launcherresources.pak"));  // exact paths only
  std::wstring packPath;
  int member = -1;
  EXPECT_TRUE(vfs->GetFileEntry("deflated.js")->GetPackInfo(&packPath, &member));
  EXPECT_EQ(packPath, L"LauncherResources.pak");
  // Member indexes follow the order in the pack and start at 0, so the second member is 1.
  EXPECT_EQ(member, 1);
}

TEST_F(WinVfsTest, PackRevisionEntriesAndLocks)
{
  WriteDiskFile("disk.txt", "on disk", Dos(2015, 1, 1));
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  const std::wstring path = WritePack("p.pak", {{"revision", "17"}, {"member.txt", "in pack", 8}});
  ASSERT_TRUE(vfs->AddPack(path, 0));
  int revision = 0;
  // The revision belongs to the pack: asking by member.txt gives the 17 held in the member named
  // "revision". A disk file and an unknown name have no pack, so both give false.
  EXPECT_TRUE(vfs->GetPackRevision("member.txt", &revision));
  EXPECT_EQ(revision, 17);
  EXPECT_FALSE(vfs->GetPackRevision("disk.txt", &revision));
  EXPECT_FALSE(vfs->GetPackRevision("missing.txt", &revision));

  // A name that carries its pack and member needs no lookup.
  Strong<NVFS::IDataFileWrap> carried = vfs->GetFileEntry(NVFS::FileName(vfs->FindPack(path), 1, "any name"));
  ASSERT_TRUE(carried);
  Strong<CDataStream> content = carried->OpenDataStream();
  EXPECT_EQ(std::string(content->GetBuffer(), content->GetSize()), "in pack");

  // A lock provides a real path for either kind of file. For a pack member this is an extracted
  // copy that disappears with the lock; for a disk file it is the file itself, which must survive
  // the release.
  Strong<NVFS::ILockedFile> member = vfs->LockFile("member.txt");
  Strong<NVFS::ILockedFile> disk = vfs->LockFile("disk.txt");
  ASSERT_TRUE(member && disk);
  EXPECT_EQ(ReadWholeFile(member->GetPath()), "in pack");
  EXPECT_EQ(disk->GetPath(), Root() + "disk.txt");
  // Copied out, because the path is still needed after the lock is gone.
  const std::string extracted = member->GetPath();
  member.Reset();
  disk.Reset();
  EXPECT_FALSE(std::filesystem::exists(extracted));
  EXPECT_TRUE(std::filesystem::exists(Root() + "disk.txt"));
}

TEST_F(WinVfsTest, FileStreamOverTheFileSystem)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", {{"cfg.txt", "key=value"}}), 0));
  Strong<CFileStream> stream = NVFS::OpenFileStream(*vfs, "cfg.txt");
  ASSERT_FALSE(stream->IsFailed());
  // Exactly the nine bytes of "key=value" with no room for a terminator, so the string below is
  // built with an explicit length.
  char text[9];
  EXPECT_EQ(stream->Read(text, sizeof text), sizeof text);
  EXPECT_EQ(std::string(text, sizeof text), "key=value");
  // A missing name still yields a stream object, in the failed state, rather than a null pointer.
  EXPECT_TRUE(NVFS::OpenFileStream(*vfs, "missing.txt")->IsFailed());
}

TEST_F(WinVfsTest, MissingOutputsAndNamesAreReported)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  EXPECT_NE(CaptureReports([&] { EXPECT_FALSE(vfs->GetFileInfo(nullptr, "x")); }).find("WinVFS:"), std::string::npos);
  EXPECT_NE(CaptureReports([&] { vfs->GetDirFiles(nullptr, "", "*.*", true, 0); }).find("pointer arument is null"),
            std::string::npos);
  // The cast gives the null the type of a C string, so the conversion from const char* to a file
  // name is the one tested.
  EXPECT_NE(CaptureReports([&] { vfs->IsFileExist(static_cast<const char*>(nullptr)); }).find("NULL pointer to get file name"),
            std::string::npos);
}

// Four threads share one file system while f7 is repeatedly invalidated. Odd members are deflated
// and even ones stored, each with its own letter and length (f0 is 3000 times 'a', f19 is 3019
// times 't'), so content from a wrong member shows. f7 must come from disk in every round.
TEST_F(WinVfsTest, SeveralThreadsReadThroughOneFileSystem)
{
  std::vector<Member> members;
  for (int i = 0; i < 20; ++i)
    members.push_back({"f" + std::to_string(i), std::string(3000 + i, char('a' + i)), uint16_t(i % 2 ? 8 : 0)});
  WriteDiskFile("f7", "disk", Dos(2030, 1, 1));
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  ASSERT_TRUE(vfs->AddPack(WritePack("p.pak", members), 0));
  std::vector<std::thread> threads;
  std::atomic<int> wrong = 0;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // 7 and 20 have no common factor, so 20 successive rounds visit each member once; t shifts
        // the order per thread. Thread 0 starts with 0, 7, 14, 1.
        const int i = (round * 7 + t) % 20;
        const std::string expected = i == 7 ? "disk" : members[size_t(i)].content;
        Strong<CDataStream> stream = vfs->OpenFile("f" + std::to_string(i));
        if (!stream || std::string(stream->GetBuffer(), stream->GetSize()) != expected)
          ++wrong;
        // Rounds 0, 10, 20, 30 and 40 force a new disk comparison of f7 while other threads may be
        // reading it.
        if (round % 10 == 0)
          vfs->InvalidateFile("f7");
      }
    });
  }
  // The threads hold references to locals of this test, so all are joined before the counter is
  // read and the locals go away.
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(WinVfsTest, CurrentFileSystem)
{
  Strong<CWinVFS> vfs = MakeStrong<CWinVFS>(Root());
  NVFS::SetCurrentVFS(vfs);
  // GetCurrentVFS hands out the interface, so the CWinVFS pointer is converted to IVFS before the
  // addresses are compared.
  EXPECT_EQ(NVFS::GetCurrentVFS().Get(), static_cast<NVFS::IVFS*>(vfs.Get()));
  // The current file system is shared by the whole process; clearing it keeps this one from
  // reaching later tests.
  NVFS::SetCurrentVFS(nullptr);
  EXPECT_FALSE(NVFS::GetCurrentVFS());
}

}  // namespace
