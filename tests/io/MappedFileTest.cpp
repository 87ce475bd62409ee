#include "io/FileReaders.h"
#include "io/FileStream.h"
#include "tests/io/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <csignal>
#include <sys/resource.h>

using testing::HasSubstr;
using testing::IsEmpty;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(MemoryMappedFile, ReadModeMapsTheWholeFileReadOnly)
{
  TempFolder folder;
  const std::string bytes = PatternBytes(10000);
  auto file = MakeStrong<CMemoryMappedFile>(folder.WriteFile("data.bin", bytes), false);
  ASSERT_TRUE(file->CanRead());
  EXPECT_EQ(file->GetFlags(), uint32_t(CDataStream::kReadAccess));
  EXPECT_EQ(file->GetSize(), bytes.size());
  EXPECT_EQ(std::string(file->GetBuffer(), file->GetSize()), bytes);
}

TEST(MemoryMappedFile, MissingFileIsEmptyAndFailed)
{
  TempFolder folder;
  for (bool write : {false, true}) {
    auto file = MakeStrong<CMemoryMappedFile>(folder / "no/such/file", write);
    EXPECT_TRUE(file->IsFailed());
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_EQ(file->GetBuffer(), nullptr);
  }
}

TEST(MemoryMappedFile, NullPathReportsInvalidFileName)
{
  CaptureStdout();
  auto file = MakeStrong<CMemoryMappedFile>(static_cast<const char*>(nullptr), false);
  EXPECT_THAT(GetCapturedStdout(), testing::MatchesRegex("FileReaders:[0-9]+\tInvalid file name\n"));
  EXPECT_TRUE(file->IsFailed());
}

// mmap cannot map an empty file: the stream is empty but usable, and writing grows the file.
TEST(MemoryMappedFile, EmptyFileIsUsableAndGrowsWhenWritten)
{
  TempFolder folder;
  const auto path = folder.WriteFile("empty.bin", "");
  {
    auto reader = MakeStrong<CMemoryMappedFile>(path, false);
    EXPECT_TRUE(reader->CanRead());
    EXPECT_EQ(reader->GetSize(), 0u);
  }
  const std::string bytes = PatternBytes(9000);
  {
    auto writer = MakeStrong<CMemoryMappedFile>(path, true);
    ASSERT_TRUE(writer->CanRead());
    ASSERT_TRUE(writer->HasWriteAccess());
    ASSERT_TRUE(writer->Write(bytes.data(), bytes.size()));
    EXPECT_EQ(writer->GetCapacity(), 16384u);
  }
  EXPECT_EQ(ReadWholeFile(path), bytes);
}

TEST(MemoryMappedFile, SettingTheFileSizeWhileMappedIsRefused)
{
  TempFolder folder;
  const auto path = folder.WriteFile("data.bin", "0123456789");
  auto file = MakeStrong<CMemoryMappedFile>(path, true);
  CaptureStdout();
  EXPECT_FALSE(file->SetFileSize(3));
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("\tfile mapping if empty\n"));
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
}

TEST(FileStream, WrittenFileEndsAtItsLastWrittenByteWhateverItsOldLength)
{
  TempFolder folder;
  for (size_t oldLength : {size_t(0), size_t(10), size_t(100000)}) {
    SCOPED_TRACE(oldLength);
    const auto path = folder.WriteFile("data.bin", PatternBytes(oldLength));
    {
      auto stream = MakeStrong<CFileStream>(path, true);
      ASSERT_TRUE(stream->CanRead());
      EXPECT_EQ(stream->GetSize(), 0u);
      ASSERT_TRUE(stream->Write("abc", 3));
    }
    EXPECT_EQ(ReadWholeFile(path), "abc");
  }
}

TEST(FileStream, WriteModeCreatesFoldersAndGrowsTheFileAcrossRemaps)
{
  TempFolder folder;
  const auto path = folder / "a/b/c/out.bin";
  const std::string bytes = PatternBytes(3 * 1024 * 1024 + 17);
  {
    auto stream = MakeStrong<CFileStream>(path, true);
    ASSERT_TRUE(stream->CanRead());
    for (size_t done = 0; done < bytes.size(); done += 1000)
      ASSERT_TRUE(stream->Write(bytes.data() + done, std::min<size_t>(1000, bytes.size() - done)));
    stream->Flush();
    EXPECT_GT(std::filesystem::file_size(path), bytes.size());  // the view is larger than the data
  }
  EXPECT_EQ(ReadWholeFile(path), bytes);
}

TEST(FileStream, ReadModeReadsTheFileAndFailsWithoutOne)
{
  TempFolder folder;
  const std::string bytes = PatternBytes(5000);
  auto stream = MakeStrong<CFileStream>(folder.WriteFile("data.bin", bytes), false);
  ASSERT_TRUE(stream->CanRead());
  EXPECT_FALSE(stream->HasWriteAccess());
  std::string read(5000, '\0');
  EXPECT_EQ(stream->Read(read.data(), read.size()), read.size());
  EXPECT_EQ(read, bytes);

  EXPECT_TRUE(MakeStrong<CFileStream>(folder / "missing.bin", false)->IsFailed());
  EXPECT_TRUE(MakeStrong<CFileStream>(Strong<CDataStream>())->IsFailed());
}

namespace {

enum class SourceKind { kMappedFile, kUnmappedFile, kMemoryBlock };

struct FragmentCase {
  uint64_t offset;
  size_t length;
};

}  // namespace

// Fragments at offsets that are not multiples of the page size yield exactly their bytes, whether the
// source's file is mapped (the fragment maps a view), not mapped (it reads a copy) or a memory block.
TEST(MemoryMappedFileFragment, YieldsExactlyTheRangeAtAnyOffset)
{
  TempFolder folder;
  const std::string bytes = PatternBytes(3 * 65536 + 123);
  const auto path = folder.WriteFile("pack.bin", bytes);
  const FragmentCase cases[] = {{0, 10}, {1, 4096}, {4095, 2}, {4097, 70000}, {65536, 65536},
                                {bytes.size() - 5, 5}, {bytes.size(), 0}};

  for (SourceKind kind : {SourceKind::kMappedFile, SourceKind::kUnmappedFile, SourceKind::kMemoryBlock}) {
    SCOPED_TRACE(int(kind));
    Strong<CMemoryMappedFile> whole;
    Strong<FileSource> source;
    if (kind == SourceKind::kMappedFile) {
      whole = MakeStrong<CMemoryMappedFile>(path, false);
      source = whole->Source();
    } else if (kind == SourceKind::kUnmappedFile) {
      source = FileSource::OpenFile(path, false);
    } else {
      source = FileSource::FromMemory(bytes.data(), bytes.size());
    }
    ASSERT_TRUE(source);
    EXPECT_EQ(source->HasMapping(), kind == SourceKind::kMappedFile);

    for (const FragmentCase& range : cases) {
      SCOPED_TRACE(range.offset);
      auto fragment = MakeStrong<CMemoryMappedFileFragment>(source, range.offset, range.length);
      ASSERT_TRUE(fragment->CanRead());
      EXPECT_FALSE(fragment->HasWriteAccess());
      ASSERT_EQ(fragment->GetSize(), range.length);
      EXPECT_EQ(std::string(fragment->GetBuffer() ? fragment->GetBuffer() : "", range.length),
                bytes.substr(range.offset, range.length));
    }
  }
}

TEST(MemoryMappedFileFragment, FlushNeedsAMappedView)
{
  TempFolder folder;
  const auto path = folder.WriteFile("pack.bin", PatternBytes(10000));
  auto whole = MakeStrong<CMemoryMappedFile>(path, false);
  auto mapped = MakeStrong<CMemoryMappedFileFragment>(whole->Source(), 5000, 100);
  CaptureStdout();
  mapped->Flush();
  EXPECT_THAT(GetCapturedStdout(), IsEmpty());

  auto copied = MakeStrong<CMemoryMappedFileFragment>(FileSource::OpenFile(path, false), 5000, 100);
  CaptureStdout();
  copied->Flush();
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("\tcan't flush view of file - no file mapping\n"));
}

// A range past the end of the source would fault when touched (mapped) or read garbage (copied).
TEST(MemoryMappedFileFragment, RangeOutsideTheSourceFails)
{
  TempFolder folder;
  const auto path = folder.WriteFile("pack.bin", PatternBytes(10000));
  auto whole = MakeStrong<CMemoryMappedFile>(path, false);
  const FragmentCase cases[] = {{9000, 1001}, {10001, 1}, {~uint64_t(0), 2}};
  for (const FragmentCase& range : cases) {
    CaptureStdout();
    auto fragment = MakeStrong<CMemoryMappedFileFragment>(whole->Source(), range.offset, range.length);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("\tFile has been corrupted or map size is invalid \n"));
    EXPECT_TRUE(fragment->IsFailed());
    EXPECT_EQ(fragment->GetBuffer(), nullptr);
  }
  CaptureStdout();
  auto orphan = MakeStrong<CMemoryMappedFileFragment>(Strong<FileSource>(), 0, 1);
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("File has been corrupted or map size is invalid "));
  EXPECT_TRUE(orphan->IsFailed());
}

// A file that cannot grow (here: past the process's file size limit, as on a full disk) fails the write
// instead of faulting on a page the file does not back.
TEST(FileStream, WriteThatCannotGrowTheFileFails)
{
  TempFolder folder;
  const auto path = folder / "limited.bin";
  struct rlimit previous;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = previous;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  const std::string bytes = PatternBytes(150000);
  bool written;
  {
    auto stream = MakeStrong<CFileStream>(path, true);
    written = stream->Write(bytes.data(), bytes.size());
    EXPECT_TRUE(stream->IsFailed());
  }
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_LE(std::filesystem::file_size(path), 100000u);
}
