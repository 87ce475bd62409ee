#pragma once
// The readers of the zip code: a windowed cursor over a file source, a raw reader over a byte range, an
// inflating reader over a compressed range, and the factory that makes them for one source.
//
// Threads: each reader is used by one thread at a time; readers of one source may run on different threads
// as long as they do not share a cursor.

#include "basic/RefCounter.h"
#include "io/FileReaders.h"
#include "io/Streams.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include <zlib.h>

// Bytes at any offset of something the readers can read from.
class IByteSource : public RefCounter {
public:
  virtual uint64_t Size() const = 0;
  // Copies up to `length` bytes from `offset`; returns the number copied (short only at the end or on a
  // failure).
  virtual size_t ReadAt(uint64_t offset, void* destination, size_t length) = 0;
};

// A read cursor over a file source that keeps at most 1 MiB of the file mapped: a read-only window that
// starts at a multiple of 64 KiB and moves when a piece of a read (at most 2048 bytes) would leave it.
// Over a memory block the window is the whole block.
class MappedStream : public IByteSource {
public:
  static constexpr size_t kWindowLimit = 0x100000;
  static constexpr size_t kWindowAlignment = 0x10000;
  static constexpr size_t kPiece = 2048;

  explicit MappedStream(Strong<FileSource> source);
  ~MappedStream() override;

  const Strong<FileSource>& Source() const { return m_source; }
  uint64_t Size() const override { return m_source->Size(); }
  size_t ReadAt(uint64_t offset, void* destination, size_t length) override;

  // The mapped window: its offset in the source and its length (0 before the first read).
  uint64_t WindowOffset() const { return m_windowOffset; }
  size_t WindowSize() const { return m_windowSize; }

private:
  bool MapWindow(uint64_t offset);
  void UnmapWindow();

  Strong<FileSource> m_source;
  const char* m_window = nullptr;
  uint64_t m_windowOffset = 0;
  size_t m_windowSize = 0;
};

// Lets a ZipReader inflate data held by a stream in memory.
class ZipMemoryStream : public IByteSource {
public:
  explicit ZipMemoryStream(Strong<CDataStream> stream) : m_stream(std::move(stream)) {}

  uint64_t Size() const override { return m_stream->GetSize(); }
  size_t ReadAt(uint64_t offset, void* destination, size_t length) override;

private:
  Strong<CDataStream> m_stream;
};

// The byte range [start, start + size) of a cursor's source.
class RawReader : public IRawFileReader {
public:
  RawReader(Strong<MappedStream> cursor, uint64_t start, uint64_t size);

  bool CanRead() const override { return !m_failed; }
  // Copies up to `length` bytes from the position, never past the range.
  size_t Read(void* destination, size_t length) override;
  // A position at or past the size is ignored.
  void Seek(uint64_t position) override;
  uint64_t Size() const override { return m_size; }
  uint64_t GetPosition() const { return m_position; }

private:
  Strong<MappedStream> m_cursor;
  uint64_t m_start;
  uint64_t m_size;
  uint64_t m_position = 0;
  bool m_failed = false;
};

// Inflates the compressed range [start, start + compressedLength) of a source, 2048 bytes at a time:
// raw deflate (as zip members hold it) or the zlib format. Any zlib result other than success or the end
// of the stream (corrupt or truncated data) fails the reader.
class ZipReader : public IFileReader {
public:
  enum class Format { kRawDeflate, kZlib };

  ZipReader(Strong<IByteSource> source, uint64_t start, uint64_t compressedLength, Format format);
  ~ZipReader() override;

  bool CanRead() const override { return !m_failed; }
  // Delivers up to `length` inflated bytes; fewer only at the end of the data or on a failure. A null
  // destination skips the bytes.
  size_t Read(void* destination, size_t length) override;
  // The inflated bytes delivered (or skipped) so far.
  uint64_t TotalRead() const { return m_total; }

private:
  static constexpr size_t kChunk = 2048;

  bool Refill();

  Strong<IByteSource> m_source;
  uint64_t m_start;
  uint64_t m_compressedLength;
  uint64_t m_consumed = 0;  // compressed bytes fed to zlib
  z_stream m_zlib{};
  bool m_failed = false;
  bool m_finished = false;
  uint64_t m_total = 0;
  size_t m_windowPosition = 0;
  size_t m_windowEnd = 0;
  unsigned char m_input[kChunk];
  unsigned char m_window[kChunk];
};

// Makes readers over ranges of one file source, sharing a caller's cursor when it reads the same source.
class BinaryArchive : public RefCounter {
public:
  explicit BinaryArchive(Strong<FileSource> source) : m_source(std::move(source)) {}

  const Strong<FileSource>& Source() const { return m_source; }
  // `cursor` itself when it reads this archive's source, else a new cursor.
  Strong<MappedStream> MakeCursor(const Strong<MappedStream>& cursor = nullptr) const;
  Strong<ZipReader> MakeZipReader(uint64_t start, uint64_t compressedLength, ZipReader::Format format,
                                  const Strong<MappedStream>& cursor = nullptr) const;
  Strong<RawReader> MakeRawReader(uint64_t start, uint64_t size, const Strong<MappedStream>& cursor = nullptr) const;

private:
  Strong<FileSource> m_source;
};
