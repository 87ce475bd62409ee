#include "gamebase/QuickHash.h"

#include "io/ZipReaders.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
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

// What the quick hash reads: the file, or all of a small file already read into memory (the same bytes, so the
// same result, with one read instead of up to four).
class Source {
public:
  explicit Source(const Strong<FileSource>& file) : m_file(&file) {}
  explicit Source(std::span<const uint8_t> whole) : m_whole(whole) {}

  size_t ReadAt(uint64_t offset, void* destination, size_t length) const
  {
    if (m_file)
      return (*m_file)->ReadAt(offset, destination, length);
    if (offset >= m_whole.size())
      return 0;
    const size_t count = size_t(std::min<uint64_t>(length, m_whole.size() - offset));
    std::memcpy(destination, m_whole.data() + offset, count);
    return count;
  }
  QuickHash Whole() const { return {m_file ? FullMd5(*m_file) : Crypto::ComputeMd5(m_whole), true}; }
  // The file, for a walk through a mapped window; null for bytes in memory.
  const Strong<FileSource>* File() const { return m_file; }

private:
  const Strong<FileSource>* m_file = nullptr;
  std::span<const uint8_t> m_whole;
};

QuickHash HeadAndTail(const Source& source, uint64_t size)
{
  if (size <= kHeadTailWhole)
    return source.Whole();
  Crypto::Md5 md5;
  std::array<uint8_t, kHeadTailPiece> piece;
  if (source.ReadAt(0, piece.data(), piece.size()) == piece.size())
    md5.Update(piece.data(), piece.size());
  if (source.ReadAt(size - kHeadTailPiece, piece.data(), piece.size()) == piece.size())
    md5.Update(piece.data(), piece.size());
  return {md5.Final(), false};
}

// A directory above the read limit is walked through a mapped window instead of being read into memory.
QuickHash LargeDirectory(const Source& source, uint64_t fileSize, uint64_t offset, uint64_t size)
{
  // Bytes in memory are a small file, which never holds so large a directory.
  if (offset > fileSize || size > fileSize - offset || !source.File())
    return {};
  Strong<MappedStream> view = MakeStrong<MappedStream>(*source.File());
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
  Crypto::Md5 md5;
  md5.Update(words.data(), words.size());
  md5.Update(tail.data(), tail.size());
  return {md5.Final(), false};
}

QuickHash Directory(const Source& source, uint64_t fileSize, uint64_t offset, uint64_t size)
{
  if (size > kDirectoryReadLimit)
    return LargeDirectory(source, fileSize, offset, size);
  std::vector<uint8_t> directory(size);
  if (source.ReadAt(offset, directory.data(), directory.size()) != directory.size())
    return {};
  if (size <= kDirectoryWholeLimit)
    return {Crypto::ComputeMd5(directory), false};

  Crypto::Md5 md5;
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

QuickHash ZipAware(const Source& source, uint64_t size)
{
  if (size < kEndRecordSize)
    return source.Whole();
  uint8_t end[kEndRecordSize];
  if (source.ReadAt(size - kEndRecordSize, end, sizeof end) != sizeof end)
    return {};
  if (ReadLe32(end) != kEndRecordSignature)
    return HeadAndTail(source, size);
  return Directory(source, size, ReadLe32(end + 16), ReadLe32(end + 12));
}

}  // namespace

Crypto::Md5Digest FullMd5(const Strong<FileSource>& file)
{
  // Read from start to end once: the kernel reads twice as far ahead, which a cold tree gains from.
  if (const int descriptor = file->Descriptor(); descriptor >= 0)
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  const size_t chunk = size_t(std::clamp<uint64_t>(file->SizeWhenOpened(), 4096, kFullHashChunk));
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[chunk]);
  Crypto::Md5 md5;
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
  const Source whole(file);
  if (size > kHeadTailWhole)
    return zipAware ? ZipAware(whole, size) : HeadAndTail(whole, size);
  // A small file is read at once and hashed from memory.
  std::array<uint8_t, kHeadTailWhole> bytes;
  if (file->ReadAt(0, bytes.data(), size_t(size)) != size)
    return zipAware ? ZipAware(whole, size) : HeadAndTail(whole, size);
  const Source inMemory(std::span<const uint8_t>(bytes.data(), size_t(size)));
  return zipAware ? ZipAware(inMemory, size) : HeadAndTail(inMemory, size);
}

}  // namespace Game
