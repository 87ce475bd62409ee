#include "gamebase/QuickHash.h"
#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Crypto::ComputeMd5;
using Crypto::Md5Digest;

void PutU16(std::string& out, uint32_t value)
{
  out.push_back(char(value & 0xFF));
  out.push_back(char(value >> 8 & 0xFF));
}

void PutU32(std::string& out, uint32_t value)
{
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

Md5Digest Md5Of(std::string_view bytes)
{
  return ComputeMd5({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

Md5Digest HeadAndTail(std::string_view bytes)
{
  return Md5Of(std::string(bytes.substr(0, 16384)) + std::string(bytes.substr(bytes.size() - 16384)));
}

// A zip archive of stored entries built by hand, with what the quick hash should see of it.
struct Zip {
  std::string m_bytes;
  std::vector<uint32_t> m_localOffsets;
  std::vector<uint32_t> m_entryStarts;  // within the central directory
  uint32_t m_directoryOffset = 0;
  uint32_t m_directorySize = 0;

  std::string Directory() const { return m_bytes.substr(m_directoryOffset, m_directorySize); }

  // The large-directory digest: local-header offsets of the entries that start before the last 4096 bytes
  // (at most 16384), then the last 4096 bytes.
  Md5Digest OffsetsAndTail() const
  {
    std::string words;
    for (size_t i = 0; i < m_entryStarts.size() && i < 16384 && m_entryStarts[i] < m_directorySize - 4096; ++i)
      PutU32(words, m_localOffsets[i]);
    return Md5Of(words + Directory().substr(m_directorySize - 4096));
  }
};

Zip MakeZip(size_t entries, size_t nameLength)
{
  Zip zip;
  std::vector<std::string> names;
  for (size_t i = 0; i < entries; ++i) {
    std::string name = std::to_string(i);
    name.resize(nameLength, 'n');
    names.push_back(name);
    zip.m_localOffsets.push_back(uint32_t(zip.m_bytes.size()));
    PutU32(zip.m_bytes, 0x04034B50);
    zip.m_bytes.append(22, '\0');  // version, flags, method, time, date, crc, sizes: unread
    PutU16(zip.m_bytes, uint32_t(name.size()));
    PutU16(zip.m_bytes, 0);
    zip.m_bytes += name + "abc";
  }
  zip.m_directoryOffset = uint32_t(zip.m_bytes.size());
  std::string directory;
  for (size_t i = 0; i < entries; ++i) {
    // Entries with extra fields and comments of varying length, so the step to the next entry uses all three.
    const uint32_t extra = i % 3, comment = i % 5;
    zip.m_entryStarts.push_back(uint32_t(directory.size()));
    PutU32(directory, 0x02014B50);
    directory.append(24, '\0');
    PutU16(directory, uint32_t(names[i].size()));
    PutU16(directory, extra);
    PutU16(directory, comment);
    directory.append(8, '\0');
    PutU32(directory, zip.m_localOffsets[i]);
    directory += names[i] + std::string(extra, 'e') + std::string(comment, 'c');
  }
  zip.m_directorySize = uint32_t(directory.size());
  zip.m_bytes += directory;
  PutU32(zip.m_bytes, 0x06054B50);
  PutU32(zip.m_bytes, 0);
  PutU16(zip.m_bytes, uint32_t(entries));
  PutU16(zip.m_bytes, uint32_t(entries));
  PutU32(zip.m_bytes, zip.m_directorySize);
  PutU32(zip.m_bytes, zip.m_directoryOffset);
  PutU16(zip.m_bytes, 0);
  return zip;
}

class QuickHashTest : public testing::Test {
protected:
  Game::QuickHash Hash(std::string_view bytes, bool zipAware = true)
  {
    m_tree.Write("file", bytes);
    Strong<FileSource> file = FileSource::OpenFile(m_tree / "file", false);
    EXPECT_TRUE(file);
    return Game::ComputeQuickHash(file, bytes.size(), zipAware);
  }

  GameTree m_tree;
};

TEST_F(QuickHashTest, PlainFilesAreHashedWholeUpTo32768BytesThenHeadAndTail)
{
  struct Row {
    size_t size;
    bool whole;
  };
  for (Row row : {Row{0, true}, Row{21, true}, Row{22, true}, Row{32768, true}, Row{32769, false}, Row{100000, false}}) {
    SCOPED_TRACE(row.size);
    const std::string bytes = PatternBytes(row.size);
    for (bool zipAware : {true, false}) {
      Game::QuickHash hash = Hash(bytes, zipAware);
      EXPECT_EQ(hash.m_digest, row.whole ? Md5Of(bytes) : HeadAndTail(bytes));
      EXPECT_EQ(hash.m_isFullMd5, row.whole);
    }
  }
}

TEST_F(QuickHashTest, ShortFileEndingLikeAZipIsStillHashedWhole)
{
  // 21 bytes cannot hold an end record, even if they begin with its signature.
  std::string bytes = Zip().m_bytes;
  PutU32(bytes, 0x06054B50);
  bytes.append(17, '\0');
  ASSERT_EQ(bytes.size(), 21u);
  EXPECT_EQ(Hash(bytes).m_digest, Md5Of(bytes));
}

TEST_F(QuickHashTest, ZipArchivesAreHashedOverTheirCentralDirectory)
{
  struct Row {
    const char* name;
    size_t entries;
    size_t nameLength;
  };
  const Row rows[] = {
      {"directory of at most 4096 bytes", 10, 20},
      {"directory just above 4096 bytes", 60, 30},
      {"large directory read at once", 300, 40},
      {"more than 16384 entries", 17000, 8},
      {"directory above 4 MiB, mapped", 4700, 900},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Zip zip = MakeZip(row.entries, row.nameLength);
    const bool small = zip.m_directorySize <= 4096;
    EXPECT_EQ(small, row.entries == 10);
    Game::QuickHash hash = Hash(zip.m_bytes);
    EXPECT_EQ(hash.m_digest, small ? Md5Of(zip.Directory()) : zip.OffsetsAndTail());
    EXPECT_FALSE(hash.m_isFullMd5);
    // The head-and-tail mode ignores the archive's structure.
    EXPECT_EQ(Hash(zip.m_bytes, false).m_digest, zip.m_bytes.size() > 32768 ? HeadAndTail(zip.m_bytes) : Md5Of(zip.m_bytes));
  }
}

TEST_F(QuickHashTest, DirectoryOutsideTheFileGivesZeroDigest)
{
  for (size_t entries : {10, 5000}) {
    Zip zip = MakeZip(entries, entries == 10 ? 10 : 900);
    std::string bytes = zip.m_bytes;
    // The directory offset of the end record points past the file.
    const size_t offsetField = bytes.size() - 22 + 16;
    std::string moved;
    PutU32(moved, uint32_t(bytes.size()));
    bytes.replace(offsetField, 4, moved);
    EXPECT_EQ(Hash(bytes).m_digest, Md5Digest{});
  }
}

TEST_F(QuickHashTest, FullMd5ReadsFilesLargerThanOneChunk)
{
  const std::string bytes = PatternBytes(9 * 1024 * 1024 + 5, 3);
  m_tree.Write("big", bytes);
  EXPECT_EQ(Game::FullMd5(FileSource::OpenFile(m_tree / "big", false)), Md5Of(bytes));
}

}  // namespace
