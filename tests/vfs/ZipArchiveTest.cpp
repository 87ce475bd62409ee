/*
 * Feeds ZipArchive with intact and deliberately damaged zip bytes and checks the members, readers,
 * revision and extracted files that come out. Damage is found at two stages. Construction checks
 * the directory, and a rejected pack has no members and keeps its reason; a fault in one member's
 * data or local header shows only when that member is opened. The damaged packs are made by
 * patching single fields of a BuildZip result. A pack given as a memory block must outlive its
 * archive and streams, because stored members are served from it directly.
 */
#include "tests/nstl/CaptureReports.h"
#include "tests/vfs/VfsTestSupport.h"
#include "vfs/TemporaryFile.h"
#include "vfs/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using NVFS::ZipArchive;
using VfsTest::BuildZip;
using VfsTest::Member;
using VfsTest::Dos;
constexpr auto kDeflated = NVFS::Zip::kMethodDeflated;

namespace {

// Keeps a null stream apart from an empty member, whose buffer may be null as well.
std::string Text(const Strong<CDataStream>& stream)
{
  return stream ? std::string(stream->GetBuffer() ? stream->GetBuffer() : "", stream->GetSize()) : "<null>";
}

// Reads to the end in pieces of 777 bytes, so content crosses many calls. A short count is taken
// as the end: the 25890 bytes of Sample() arrive as 33 full pieces and one of 249.
std::string ReadAll(IFileReader& reader)
{
  std::string out;
  char piece[777];
  while (size_t count = reader.Read(piece, sizeof piece)) {
    out.append(piece, count);
    if (count < sizeof piece)
      break;
  }
  return out;
}

// 25890 bytes of similar rows, which deflate shrinks well; the size comparison in the next test
// depends on that.
std::string Sample()
{
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += "row " + std::to_string(i) + "\n";
  return text;
}

TEST(ZipArchive, ReadsStoredAndDeflatedMembersWithTheirFacts)
{
  const std::string pack = BuildZip({{"a/stored.txt", "plain text"},
                                     {"b/deflated.txt", Sample(), kDeflated, Dos(2010, 5, 6, 7, 8)}});
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("Test.PAK", pack.data(), pack.size());
  ASSERT_EQ(archive->GetMemberCount(), 2);
  // The archive keeps its name in lower case, so reports also say r.pak for a pack opened as
  // R.pak. Member names keep their case.
  EXPECT_EQ(archive->GetName(), "test.pak");
  EXPECT_EQ(archive->GetRejection(), "");
  const NVFS::ZipMember deflated = archive->GetMember(1);
  EXPECT_EQ(deflated.name, "b/deflated.txt");
  EXPECT_EQ(deflated.method, 8);
  EXPECT_EQ(deflated.timeStamp, Dos(2010, 5, 6, 7, 8));
  EXPECT_EQ(deflated.uncompressedSize, Sample().size());
  EXPECT_LT(deflated.compressedSize, deflated.uncompressedSize);
  EXPECT_EQ(Text(archive->OpenMember(0)), "plain text");
  EXPECT_EQ(Text(archive->OpenMember(1)), Sample());
  EXPECT_EQ(archive->FindMember("b/deflated.txt"), 1);
  EXPECT_EQ(archive->FindMember("B/deflated.txt"), -1);  // exact names only
}

TEST(ZipArchive, StoredMembersAreViewsOfThePackNotCopies)
{
  const std::string pack = BuildZip({{"one", "first member"}, {"two", "second member"}});
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("block", pack.data(), pack.size());
  Strong<CDataStream> member = archive->OpenMember(1);
  ASSERT_TRUE(member);
  // The content lies uncompressed in the pack and can be found by searching; the stream must start
  // at that very address.
  const char* inPack = pack.data() + pack.find("second member");
  EXPECT_EQ(member->GetBuffer(), inPack);
  EXPECT_FALSE(member->HasWriteAccess());

  // A pack file: two opens of one member see the same mapped bytes.
  TempFolder folder;
  const auto path = folder.WriteFile("p.zip", pack);
  Strong<ZipArchive> mapped = MakeStrong<ZipArchive>(path);
  Strong<CDataStream> first = mapped->OpenMember(0);
  Strong<CDataStream> second = mapped->OpenMember(0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetBuffer(), second->GetBuffer());
  mapped.Reset();  // the views keep the pack mapped
  EXPECT_EQ(Text(first), "first member");
}

// With a data descriptor the sizes are written after the content instead of in the local header,
// so the reader has to use the directory's values. Both methods are covered.
TEST(ZipArchive, DataDescriptorMembersTakeTheirSizesFromTheDirectory)
{
  const std::string pack = BuildZip({{"s.txt", "stored with descriptor", 0, Dos(2001, 2, 3), 0, true},
                                     {"d.txt", Sample(), kDeflated, Dos(2001, 2, 3), 0, true}});
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("dd", pack.data(), pack.size());
  EXPECT_EQ(Text(archive->OpenMember(0)), "stored with descriptor");
  EXPECT_EQ(Text(archive->OpenMember(1)), Sample());
}

// Owns the pack bytes, so the pointer given to the archive stays valid while the case runs.
struct RejectedPack {
  const char* what;
  std::string bytes;
  const char* report;
};

TEST(ZipArchive, RejectedPacksHaveNoMembersAndSayWhy)
{
  std::string pack = BuildZip({{"a", "x"}, {"b", "y"}});
  std::string badDirectory = pack;
  // Without a comment the end record is the last 22 bytes, with the directory's size at 12 and its
  // offset at 16. Numbers are little-endian, so changing one byte changes the lowest part of the
  // value.
  badDirectory[pack.size() - 22 + 16] = char(0x70);  // the directory offset points past the pack
  std::string badRecord = pack;
  badRecord[badRecord.find("PK\1\2", 0) + 0] = 'Q';
  std::string cutRecord = pack;
  cutRecord[cutRecord.size() - 22 + 12] -= 1;  // the directory ends one byte inside the last record
  // One bad record is enough to refuse everything: with method 12 in the second member, good.txt
  // is not offered either. An archive comment also leads to rejection, as the end record then no
  // longer fills the last 22 bytes.
  const RejectedPack cases[] = {
    {"short", "PK\5\6 too short", "Processing archive r.pak: invalid archive header offset"},
    {"archive comment", BuildZip({{"a", "x"}}, "a comment"), "Processing archive r.pak: Can't recognize zip dir header"},
    {"directory outside", badDirectory, "CMemoryMappedFileFragment is invalid"},
    {"record signature", badRecord, "Entry 0 (a) has wrong signature"},
    {"one member of method 12",
     BuildZip({{"good.txt", "x"}, {"bzip.txt", "y", 12}}),
     "Entry 1 (bzip.txt) has wrong compression 12 (only STORE and DEFLATE supported (options -0 and -9 in zip.exe "
     "clu) )"},
    {"record past the directory", cutRecord, "Out of bounds"},
  };
  for (const RejectedPack& c : cases) {
    Strong<ZipArchive> archive;
    const std::string reports =
      CaptureReports([&] { archive = MakeStrong<ZipArchive>("R.pak", c.bytes.data(), c.bytes.size()); });
    EXPECT_EQ(archive->GetMemberCount(), 0) << c.what;
    EXPECT_NE(reports.find(std::string("ZipArchive:")), std::string::npos) << c.what;
    EXPECT_NE(reports.find(c.report), std::string::npos) << c.what << ": " << reports;
    // The kept reason is the bare message, while the captured report also carries the ZipArchive
    // prefix. That is why the report is searched and the reason compared exactly.
    EXPECT_EQ(archive->GetRejection(), c.report) << c.what;
  }
}

// These packs pass construction; the failure belongs to one member and appears in OpenMember as a
// null stream with a report.
TEST(ZipArchive, UnreadableMembersGiveNullWithAReport)
{
  std::string corrupt = BuildZip({{"d.txt", Sample(), kDeflated}});
  // The local header takes 30 bytes and the name d.txt 5, so the compressed data starts at 35 and
  // byte 45 is changed.
  corrupt[30 + 5 + 10] ^= 0x55;  // inside the deflate data
  std::string bomb = BuildZip({{"bomb", std::string(2000, 'z'), kDeflated}});
  // Both copies of the size are raised, so directory and local header still agree. Deflate expands
  // at most about 1032 to 1, which leaves 4294967280 bytes far out of reach for a few compressed
  // ones, and the claim can be refused from the sizes alone.
  NVFS::Zip::Write32(&bomb[bomb.find("PK\1\2") + NVFS::Zip::kDirectoryUncompressed], 0xfffffff0u);
  NVFS::Zip::Write32(&bomb[NVFS::Zip::kLocalUncompressed], 0xfffffff0u);
  std::string farLocal = BuildZip({{"a", "x"}});
  NVFS::Zip::Write32(&farLocal[farLocal.find("PK\1\2") + NVFS::Zip::kDirectoryLocalOffset], 0x7fffffff);
  const struct {
    const char* what;
    std::string bytes;
    int index;
    const char* report;
  } cases[] = {
    {"index past the end", BuildZip({{"a", "x"}, {"b", "y"}}), 5, "index (5) is too large, totally 2 files in archive"},
    {"corrupt deflate data", corrupt, 0, "Entry 0 (d.txt) cannot be inflated"},
    {"size no deflate data can reach", bomb, 0, "Entry 0 (bomb) claims 4294967280 bytes"},
    {"local header outside the pack", farLocal, 0, "Out of bounds"},
  };
  for (const auto& c : cases) {
    Strong<ZipArchive> archive = MakeStrong<ZipArchive>("u", c.bytes.data(), c.bytes.size());
    Strong<CDataStream> member;
    const std::string reports = CaptureReports([&] { member = archive->OpenMember(c.index); });
    EXPECT_FALSE(member) << c.what;
    EXPECT_NE(reports.find(c.report), std::string::npos) << c.what << ": " << reports;
  }
}

// A wrong signature in a local header is milder than one in the directory: it is reported, but the
// member is still read.
TEST(ZipArchive, WrongLocalSignatureIsReportedAndReadingGoesOn)
{
  std::string pack = BuildZip({{"a", "content"}});
  pack[0] = 'X';
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("l", pack.data(), pack.size());
  Strong<CDataStream> member;
  EXPECT_NE(CaptureReports([&] { member = archive->OpenMember(0); }).find("can't recognize zip local header"),
            std::string::npos);
  EXPECT_EQ(Text(member), "content");
}

// The number may have leading blanks, a 0x prefix and text after it: "0x1f\n" gives 31 and "  42
// patches" gives 42. Both a missing member and one without a number give -1.
TEST(ZipArchive, RevisionIsTheNumberInTheRevisionMember)
{
  const struct {
    std::vector<Member> members;
    int revision;
  } cases[] = {
    {{{"revision", "1234"}}, 1234},
    {{{"revision", "0x1f\n"}}, 31},
    {{{"revision", "not a number"}}, -1},
    {{{"Revision", "7"}}, -1},  // the name must match exactly
    {{{"other", "7"}}, -1},
    {{{"x", "1"}, {"revision", "  42 patches", kDeflated}}, 42},
  };
  for (const auto& c : cases) {
    const std::string pack = BuildZip(c.members);
    Strong<ZipArchive> archive = MakeStrong<ZipArchive>("rev", pack.data(), pack.size());
    EXPECT_EQ(archive->GetRevision(), c.revision) << c.members.back().content;
    // A second call must give the same answer as the first.
    EXPECT_EQ(archive->GetRevision(), c.revision);
  }
}

TEST(ZipArchive, ReadersOverMembers)
{
  // The members hold a zlib stream themselves, so deflated.z is compressed twice. OpenPackedMember
  // undoes both layers and yields the sample; OpenRawMember yields the zlib bytes as they are
  // stored.
  const std::string packed = VfsTest::ZlibCompress(Sample());
  const std::string pack = BuildZip({{"stored.z", packed}, {"deflated.z", packed, kDeflated}});
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("r", pack.data(), pack.size());
  for (int index : {0, 1}) {
    Strong<IFileReader> reader = archive->OpenPackedMember(index);
    ASSERT_TRUE(reader) << index;
    EXPECT_EQ(ReadAll(*reader), Sample()) << index;
  }
  Strong<IRawFileReader> raw = archive->OpenRawMember(0);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Size(), packed.size());
  EXPECT_EQ(ReadAll(*raw), packed);
  EXPECT_FALSE(archive->OpenRawMember(1));  // raw readers serve stored members only
}

TEST(ZipArchive, ExtractedMemberLivesAsLongAsItsTemporaryFile)
{
  const std::string pack = BuildZip({{"d.txt", Sample(), kDeflated}});
  Strong<ZipArchive> archive = MakeStrong<ZipArchive>("x", pack.data(), pack.size());
  Strong<NVFS::TemporaryFile> file = archive->ExtractMember(0);
  ASSERT_TRUE(file);
  const std::filesystem::path path = file->GetPath();
  EXPECT_EQ(path.parent_path(), std::filesystem::temp_directory_path());
  // rfind with position 0 can match only at the start, so this checks for the prefix.
  EXPECT_EQ(path.filename().string().rfind("gam", 0), 0u);
  EXPECT_EQ(ReadWholeFile(path), Sample());
  // Releasing the last reference deletes the file, hence the path was copied beforehand.
  file.Reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  CaptureReports([&] { EXPECT_FALSE(archive->ExtractMember(3)); });
}

}  // namespace
