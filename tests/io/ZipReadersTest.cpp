#include "io/Streams.h"
#include "io/ZipReaders.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <zlib.h>

namespace {

// Compresses with zlib itself: raw deflate as zip members hold it, or the zlib format.
std::string Deflate(const std::string& bytes, ZipReader::Format format)
{
  z_stream zlib{};
  const int windowBits = format == ZipReader::Format::kRawDeflate ? -MAX_WBITS : MAX_WBITS;
  EXPECT_EQ(deflateInit2(&zlib, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zlib, uLong(bytes.size())), '\0');
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zlib.avail_in = uInt(bytes.size());
  zlib.next_out = reinterpret_cast<Bytef*>(out.data());
  zlib.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
  out.resize(zlib.total_out);
  deflateEnd(&zlib);
  return out;
}

// Text that compresses well followed by bytes that hardly compress, so that windows fill at both rates.
std::string Payload()
{
  std::string bytes;
  for (int i = 0; bytes.size() < 60000; ++i)
    bytes += "line " + std::to_string(i) + " of the version file\n";
  uint32_t state = 12345;
  for (int i = 0; i < 40000; ++i) {
    state = state * 1103515245 + 12345;
    bytes += char(state >> 24);
  }
  return bytes;
}

std::string ReadAllInPieces(IFileReader& reader, size_t total)
{
  std::string out;
  const size_t pieces[] = {1, 1000, 7, 5000, 2048, 3};
  for (size_t i = 0; out.size() < total + 10; ++i) {
    std::string piece(pieces[i % 6], '\0');
    size_t count = reader.Read(piece.data(), piece.size());
    out.append(piece, 0, count);
    if (count < piece.size())
      break;
  }
  return out;
}

const ZipReader::Format kFormats[] = {ZipReader::Format::kRawDeflate, ZipReader::Format::kZlib};

}  // namespace

TEST(ZipReader, InflatesARangeOfAMappedFile)
{
  const std::string payload = Payload();
  for (ZipReader::Format format : kFormats) {
    SCOPED_TRACE(int(format));
    TempFolder folder;
    const std::string compressed = Deflate(payload, format);
    const std::string prefix = PatternBytes(12345);
    const auto path = folder.WriteFile("pack.bin", prefix + compressed + "trailing bytes");
    auto cursor = MakeStrong<MappedStream>(FileSource::OpenFile(path, false));
    ZipReader reader(cursor, prefix.size(), compressed.size(), format);

    EXPECT_EQ(ReadAllInPieces(reader, payload.size()), payload);
    EXPECT_EQ(reader.TotalRead(), payload.size());
    EXPECT_TRUE(reader.CanRead());
    char more;
    EXPECT_EQ(reader.Read(&more, 1), 0u);
  }
}

TEST(ZipReader, InflatesFromAMemoryStreamAndSkipsWithoutDestination)
{
  const std::string payload = Payload();
  for (ZipReader::Format format : kFormats) {
    SCOPED_TRACE(int(format));
    const std::string compressed = Deflate(payload, format);
    auto memory = MakeStrong<CMemoryStream>(compressed.size());
    std::memcpy(memory->GetBuffer(), compressed.data(), compressed.size());
    ZipReader reader(MakeStrong<ZipMemoryStream>(memory), 0, compressed.size(), format);

    EXPECT_EQ(reader.Read(nullptr, 70001), 70001u);
    std::string rest(payload.size(), '\0');
    rest.resize(reader.Read(rest.data(), rest.size()));
    EXPECT_EQ(rest, payload.substr(70001));
    EXPECT_EQ(reader.TotalRead(), payload.size());
  }
}

TEST(ZipReader, CorruptOrTruncatedOrWrongFormatDataFailsTheReader)
{
  const std::string payload = Payload();
  const std::string raw = Deflate(payload, ZipReader::Format::kRawDeflate);
  const std::string zlib = Deflate(payload, ZipReader::Format::kZlib);
  std::string corrupt = zlib;
  corrupt[0] = 0x7f;  // not a zlib header
  struct Case {
    const char* name;
    std::string data;
    ZipReader::Format format;
  } cases[] = {
      {"bad header", corrupt, ZipReader::Format::kZlib},
      {"truncated", zlib.substr(0, zlib.size() / 2), ZipReader::Format::kZlib},
      {"raw read as zlib", raw, ZipReader::Format::kZlib},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    auto memory = MakeStrong<CMemoryStream>(test.data.size());
    std::memcpy(memory->GetBuffer(), test.data.data(), test.data.size());
    ZipReader reader(MakeStrong<ZipMemoryStream>(memory), 0, test.data.size(), test.format);
    std::string out(payload.size(), '\0');
    EXPECT_LT(reader.Read(out.data(), out.size()), payload.size());
    EXPECT_FALSE(reader.CanRead());
  }
}

// The cursor keeps at most 1 MiB mapped, starting at a multiple of 64 KiB, and moves it when a read
// leaves it, including reads that cross the window's end.
TEST(MappedStream, WindowMovesAcrossTheFile)
{
  TempFolder folder;
  const std::string bytes = PatternBytes(3 * 1024 * 1024 + 100);
  MappedStream cursor(FileSource::OpenFile(folder.WriteFile("big.bin", bytes), false));
  EXPECT_EQ(cursor.Size(), bytes.size());

  struct Read {
    uint64_t offset;
    size_t length;
    size_t delivered;
  } reads[] = {
      {0, 100, 100},
      {0x100000 - 1000, 3000, 3000},  // crosses the first window's end
      {0x280000 + 5, 70000, 70000},
      {bytes.size() - 10, 100, 10},   // the end of the file
      {bytes.size() + 1, 10, 0},
      {5, 10, 10},                    // back to the start
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.offset);
    std::string out(read.length, '\0');
    ASSERT_EQ(cursor.ReadAt(read.offset, out.data(), out.size()), read.delivered);
    EXPECT_EQ(out.substr(0, read.delivered), bytes.substr(std::min<size_t>(read.offset, bytes.size()), read.delivered));
    EXPECT_LE(cursor.WindowSize(), MappedStream::kWindowLimit);
    EXPECT_EQ(cursor.WindowOffset() % MappedStream::kWindowAlignment, 0u);
  }
  EXPECT_EQ(cursor.WindowOffset(), 0u);
}

TEST(RawReader, ReadsOnlyItsRangeAndIgnoresSeeksPastIt)
{
  TempFolder folder;
  const std::string bytes = PatternBytes(20000);
  auto cursor = MakeStrong<MappedStream>(FileSource::OpenFile(folder.WriteFile("pack.bin", bytes), false));
  RawReader reader(cursor, 1000, 9000);
  EXPECT_EQ(reader.Size(), 9000u);

  std::string out(5000, '\0');
  EXPECT_EQ(reader.Read(out.data(), out.size()), 5000u);
  EXPECT_EQ(out, bytes.substr(1000, 5000));
  EXPECT_EQ(reader.Read(out.data(), out.size()), 4000u);
  EXPECT_EQ(out.substr(0, 4000), bytes.substr(6000, 4000));

  reader.Seek(9000);
  EXPECT_EQ(reader.GetPosition(), 9000u);
  reader.Seek(10);
  reader.Seek(9000);
  EXPECT_EQ(reader.GetPosition(), 10u);
  EXPECT_EQ(reader.Read(out.data(), 3), 3u);
  EXPECT_EQ(out.substr(0, 3), bytes.substr(1010, 3));
  EXPECT_TRUE(reader.CanRead());
}

TEST(RawReader, RangePastTheSourceDeliversWhatThereIsAndFails)
{
  const std::string bytes = PatternBytes(3000);
  auto cursor = MakeStrong<MappedStream>(FileSource::FromMemory(bytes.data(), bytes.size()));
  RawReader reader(cursor, 2500, 1000);
  std::string out(1000, '\0');
  EXPECT_EQ(reader.Read(out.data(), out.size()), 500u);
  EXPECT_EQ(out.substr(0, 500), bytes.substr(2500));
  EXPECT_FALSE(reader.CanRead());
}

TEST(BinaryArchive, SharesTheCallersCursorOnlyForItsOwnSource)
{
  const std::string bytes = PatternBytes(100);
  auto source = FileSource::FromMemory(bytes.data(), bytes.size());
  BinaryArchive archive(source);
  auto own = MakeStrong<MappedStream>(source);
  auto foreign = MakeStrong<MappedStream>(FileSource::FromMemory(bytes.data(), 10));

  EXPECT_EQ(archive.MakeCursor(own), own);
  Strong<MappedStream> fresh = archive.MakeCursor(foreign);
  EXPECT_NE(fresh, foreign);
  EXPECT_EQ(fresh->Source(), source);

  std::string out(20, '\0');
  auto raw = archive.MakeRawReader(50, 20, foreign);
  EXPECT_EQ(raw->Read(out.data(), out.size()), 20u);
  EXPECT_EQ(out, bytes.substr(50, 20));
}
