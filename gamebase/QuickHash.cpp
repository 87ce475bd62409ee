#include "gamebase/QuickHash.h"

#include "io/ZipReaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace Game {
namespace {

// Well under the 4 MiB limit: a chunk that stays in the CPU cache between the copy out of the page cache
// and the hashing costs about 5% less time than a 4 MiB one.
constexpr size_t kFullHashChunk = 262144;
constexpr uint64_t kHeadTailWhole = 32768;
constexpr size_t kHeadTailPiece = 16384;
constexpr size_t kEndRecordSize = 22;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint64_t kDirectoryReadLimit = 4194304;
constexpr uint64_t kDirectoryWholeLimit = 4096;
constexpr size_t kDirectoryTail = 4096;
constexpr size_t kEntryHeaderSize = 46;
constexpr uint32_t kMaxEntries = 16384;

uint32_t ReadLe32(const uint8_t* bytes)
{
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* bytes)
{
  return uint16_t(bytes[0] | bytes[1] << 8);
}

QuickHash WholeFile(const Strong<FileSource>& file)
{
  return {FullMd5(file), true};
}

QuickHash HeadAndTail(const Strong<FileSource>& file, uint64_t size)
{
  if (size <= kHeadTailWhole)
    return WholeFile(file);
  crypto::Md5 md5;
  std::array<uint8_t, kHeadTailPiece> piece;
  if (file->ReadAt(0, piece.data(), piece.size()) == piece.size())
    md5.Update(piece.data(), piece.size());
  if (file->ReadAt(size - kHeadTailPiece, piece.data(), piece.size()) == piece.size())
    md5.Update(piece.data(), piece.size());
  return {md5.Final(), false};
}

// A directory above the read limit is walked through a mapped window instead of being read into memory.
QuickHash LargeDirectory(const Strong<FileSource>& file, uint64_t offset, uint64_t size)
{
  if (offset > file->Size() || size > file->Size() - offset)
    return {};
  Strong<MappedStream> view = MakeStrong<MappedStream>(file);
  std::vector<uint8_t> words;
  uint64_t position = 0;
  uint32_t entries = 0;
  while (position < size - kDirectoryTail && entries < kMaxEntries) {
    uint8_t header[kEntryHeaderSize];
    if (view->ReadAt(offset + position, header, sizeof header) != sizeof header)
      return {};
    words.insert(words.end(), header + 42, header + 46);
    position += kEntryHeaderSize + ReadLe16(header + 28) + ReadLe16(header + 30) + ReadLe16(header + 32);
    ++entries;
  }
  std::array<uint8_t, kDirectoryTail> tail;
  if (view->ReadAt(offset + size - kDirectoryTail, tail.data(), tail.size()) != tail.size())
    return {};
  crypto::Md5 md5;
  md5.Update(words.data(), words.size());
  md5.Update(tail.data(), tail.size());
  return {md5.Final(), false};
}

QuickHash Directory(const Strong<FileSource>& file, uint64_t offset, uint64_t size)
{
  if (size > kDirectoryReadLimit)
    return LargeDirectory(file, offset, size);
  std::vector<uint8_t> directory(size);
  if (file->ReadAt(offset, directory.data(), directory.size()) != directory.size())
    return {};
  if (size <= kDirectoryWholeLimit)
    return {crypto::ComputeMd5(directory), false};

  crypto::Md5 md5;
  uint64_t position = 0;
  uint32_t entries = 0;
  while (position < size - kDirectoryTail && entries < kMaxEntries) {
    const uint8_t* entry = directory.data() + position;
    md5.Update(entry + 42, 4);
    position += kEntryHeaderSize + ReadLe16(entry + 28) + ReadLe16(entry + 30) + ReadLe16(entry + 32);
    ++entries;
  }
  md5.Update(directory.data() + size - kDirectoryTail, kDirectoryTail);
  return {md5.Final(), false};
}

QuickHash ZipAware(const Strong<FileSource>& file, uint64_t size)
{
  if (size < kEndRecordSize)
    return WholeFile(file);
  uint8_t end[kEndRecordSize];
  if (file->ReadAt(size - kEndRecordSize, end, sizeof end) != sizeof end)
    return {};
  if (ReadLe32(end) != kEndRecordSignature)
    return HeadAndTail(file, size);
  return Directory(file, ReadLe32(end + 16), ReadLe32(end + 12));
}

}  // namespace

crypto::Md5Digest FullMd5(const Strong<FileSource>& file)
{
  const size_t chunk = size_t(std::clamp<uint64_t>(file->Size(), 4096, kFullHashChunk));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunk]);
  crypto::Md5 md5;
  uint64_t offset = 0;
  for (;;) {
    size_t count = file->ReadAt(offset, buffer.get(), chunk);
    md5.Update(buffer.get(), count);
    offset += count;
    if (count < chunk)
      break;
  }
  return md5.Final();
}

QuickHash ComputeQuickHash(const Strong<FileSource>& file, uint64_t size, bool zipAware)
{
  if (!zipAware)
    return HeadAndTail(file, size);
  // A small file is read once and hashed from memory: same bytes, same result, one read instead of three.
  if (size <= kHeadTailWhole && !file->IsMemoryBlock()) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[kHeadTailWhole + 1]);
    const size_t count = file->ReadAt(0, copy.get(), kHeadTailWhole + 1);
    if (count == size)
      return ZipAware(FileSource::FromMemory(copy.get(), count), size);
  }
  return ZipAware(file, size);
}

}  // namespace Game
