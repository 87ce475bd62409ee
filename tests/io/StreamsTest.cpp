#include "io/FileReaders.h"
#include "io/Streams.h"
#include "tests/io/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

Strong<CMemoryStream> MemoryStreamWith(const std::string& bytes)
{
  auto stream = MakeStrong<CMemoryStream>(bytes.size());
  std::memcpy(stream->GetBuffer(), bytes.data(), bytes.size());
  return stream;
}

}  // namespace

TEST(DataStream, ReadPastTheEndDeliversTheRestZeroFillsAndFails)
{
  const std::string bytes = PatternBytes(20);
  auto stream = MemoryStreamWith(bytes);
  stream->Seek(16);
  std::vector<char> destination(10, '\x55');

  EXPECT_EQ(stream->Read(destination.data(), 10), 4u);
  EXPECT_EQ(std::string(destination.data(), 4), bytes.substr(16));
  EXPECT_EQ(std::string(destination.data() + 4, 6), std::string(6, '\0'));
  EXPECT_TRUE(stream->IsFailed());
  EXPECT_FALSE(stream->CanRead());

  std::fill(destination.begin(), destination.end(), '\x55');
  EXPECT_EQ(stream->Read(destination.data(), 10), 0u);
  EXPECT_EQ(std::string(destination.data(), 10), std::string(10, '\0'));
}

TEST(DataStream, ReadInsideTheDataAdvances)
{
  const std::string bytes = PatternBytes(20);
  auto stream = MemoryStreamWith(bytes);
  char destination[8];
  EXPECT_EQ(stream->Read(destination, 8), 8u);
  EXPECT_EQ(stream->Read(destination, 8), 8u);
  EXPECT_EQ(std::string(destination, 8), bytes.substr(8, 8));
  EXPECT_EQ(stream->GetPosition(), 16u);
  EXPECT_TRUE(stream->CanRead());
}

TEST(DataStream, WrittenByteByByteGrowsIn4KiBMultiplesAtMostOneMiBAhead)
{
  auto stream = MakeStrong<CMemoryStream>();
  std::vector<size_t> capacities;
  const size_t total = 3200000;
  for (size_t i = 0; i < total; ++i) {
    const char byte = char(i % 251);
    ASSERT_TRUE(stream->Write(&byte, 1));
    if (capacities.empty() || capacities.back() != stream->GetCapacity())
      capacities.push_back(stream->GetCapacity());
  }
  // Doubling up to 1 MiB, then 1 MiB steps.
  const std::vector<size_t> expected = {4096,   8192,   16384,   32768,   65536,   131072,
                                        262144, 524288, 1048576, 2097152, 3145728, 4194304};
  EXPECT_EQ(capacities, expected);
  ASSERT_EQ(stream->GetSize(), total);
  const char* buffer = stream->GetBuffer();
  for (size_t i = 0; i < total; i += 4093)
    ASSERT_EQ(buffer[i], char(i % 251)) << "at " << i;
}

TEST(DataStream, SeekPastTheEndExtendsTheSizeAndGrows)
{
  auto stream = MakeStrong<CMemoryStream>();
  stream->Seek(5000);
  EXPECT_EQ(stream->GetSize(), 5000u);
  EXPECT_EQ(stream->GetCapacity(), 8192u);
  EXPECT_TRUE(stream->Write("xy", 2));
  EXPECT_EQ(stream->GetSize(), 5002u);
  EXPECT_EQ(std::string(stream->GetBuffer() + 5000, 2), "xy");
}

TEST(DataStream, SetSizeTruncatesAndKeepsThePositionInside)
{
  auto stream = MemoryStreamWith(PatternBytes(100));
  stream->Seek(80);
  stream->SetSize(50);
  EXPECT_EQ(stream->GetSize(), 50u);
  EXPECT_EQ(stream->GetPosition(), 50u);
  stream->Seek(10);
  stream->SetSize(20000);
  EXPECT_EQ(stream->GetSize(), 20000u);
  EXPECT_EQ(stream->GetPosition(), 10u);
  EXPECT_GE(stream->GetCapacity(), 20000u);
}

TEST(DataStream, NegativeSeekIsReportedAndIgnored)
{
  auto stream = MemoryStreamWith("abc");
  stream->Seek(2);
  CaptureStdout();
  stream->Seek(-1);
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("Streams:"));
  EXPECT_EQ(stream->GetPosition(), 2u);
}

// A read-only stream over a mapped file: a write reports, leaves the size as it was and fails the
// stream, wherever the position is (writing into a read-only mapping would crash).
TEST(DataStream, WriteWithoutWriteAccessReportsRestoresTheSizeAndFails)
{
  for (size_t position : {size_t(0), size_t(4), size_t(10)}) {
    SCOPED_TRACE(position);
    TempFolder folder;
    const auto path = folder.WriteFile("data.bin", "0123456789");
    auto stream = MakeStrong<CMemoryMappedFile>(path, false);
    ASSERT_TRUE(stream->CanRead());
    stream->Seek(int64_t(position));

    CaptureStdout();
    EXPECT_FALSE(stream->Write("abcdefgh", 8));
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("Streams:"));
    CaptureStdout();
    stream->Write("x", 1);
    EXPECT_THAT(GetCapturedStdout(), HasSubstr("\tNo write access rights\n"));

    EXPECT_EQ(stream->GetSize(), 10u);
    EXPECT_TRUE(stream->IsFailed());
    stream.Reset();
    EXPECT_EQ(ReadWholeFile(path), "0123456789");
  }
}

TEST(DataStream, SetSizeWithoutWriteAccessIsReported)
{
  TempFolder folder;
  auto stream = MakeStrong<CMemoryMappedFile>(folder.WriteFile("data.bin", "0123456789"), false);
  CaptureStdout();
  stream->SetSize(3);
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("\tNo write access rights\n"));
  EXPECT_EQ(stream->GetSize(), 10u);
}

TEST(MemoryStream, ExactBufferIsZeroedReadableAndWritable)
{
  auto stream = MakeStrong<CMemoryStream>(16);
  EXPECT_EQ(stream->GetSize(), 16u);
  EXPECT_EQ(stream->GetPosition(), 0u);
  EXPECT_EQ(stream->GetFlags(), uint32_t(CDataStream::kReadAccess | CDataStream::kWriteAccess));
  EXPECT_EQ(std::string(stream->GetBuffer(), 16), std::string(16, '\0'));
  EXPECT_TRUE(stream->Write("abc", 3));
  EXPECT_EQ(stream->GetSize(), 16u);  // overwritten in place
}
