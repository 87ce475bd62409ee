#include "io/ZipReaders.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>

MappedStream::MappedStream(Strong<FileSource> source) : m_source(std::move(source)) {}

MappedStream::~MappedStream()
{
  UnmapWindow();
}

size_t MappedStream::ReadAt(uint64_t offset, void* destination, size_t length)
{
  size_t done = 0;
  while (done < length) {
    const uint64_t at = offset + done;
    const size_t piece = std::min(length - done, kPiece);
    const uint64_t windowEnd = m_windowOffset + m_windowSize;
    const bool leaves = at < m_windowOffset || (at + piece > windowEnd && windowEnd < Size());
    if ((!m_window || leaves) && !MapWindow(at))
      break;
    if (at >= m_windowOffset + m_windowSize)
      break;  // the end of the source
    const size_t available = size_t(std::min<uint64_t>(piece, m_windowOffset + m_windowSize - at));
    std::memcpy(static_cast<char*>(destination) + done, m_window + (at - m_windowOffset), available);
    done += available;
  }
  return done;
}

bool MappedStream::MapWindow(uint64_t offset)
{
  const uint64_t size = m_source->Size();
  if (m_source->IsMemoryBlock()) {
    m_window = m_source->BlockBegin();
    m_windowOffset = 0;
    m_windowSize = size_t(size);
    return m_window != nullptr;
  }
  UnmapWindow();
  const uint64_t windowOffset = offset / kWindowAlignment * kWindowAlignment;
  if (windowOffset >= size)
    return false;
  const size_t windowSize = size_t(std::min<uint64_t>(kWindowLimit, size - windowOffset));
  void* window = ::mmap(nullptr, windowSize, PROT_READ, MAP_SHARED, m_source->Descriptor(), off_t(windowOffset));
  if (window == MAP_FAILED)
    return false;
  m_window = static_cast<const char*>(window);
  m_windowOffset = windowOffset;
  m_windowSize = windowSize;
  return true;
}

void MappedStream::UnmapWindow()
{
  if (m_window && !m_source->IsMemoryBlock())
    ::munmap(const_cast<char*>(m_window), m_windowSize);
  m_window = nullptr;
  m_windowOffset = 0;
  m_windowSize = 0;
}

size_t ZipMemoryStream::ReadAt(uint64_t offset, void* destination, size_t length)
{
  const char* buffer = m_stream->GetBuffer();
  const size_t size = m_stream->GetSize();
  if (!buffer || offset >= size)
    return 0;
  const size_t count = std::min<size_t>(length, size - size_t(offset));
  std::memcpy(destination, buffer + offset, count);
  return count;
}

RawReader::RawReader(Strong<MappedStream> cursor, uint64_t start, uint64_t size)
  : m_cursor(std::move(cursor)), m_start(start), m_size(size)
{
}

size_t RawReader::Read(void* destination, size_t length)
{
  const size_t wanted = size_t(std::min<uint64_t>(length, m_size - m_position));
  size_t done = 0;
  while (done < wanted) {
    const size_t piece = std::min(wanted - done, MappedStream::kPiece);
    const size_t count = m_cursor->ReadAt(m_start + m_position, static_cast<char*>(destination) + done, piece);
    m_position += count;
    done += count;
    if (count < piece) {
      m_failed = true;  // the source ends before the range does
      break;
    }
  }
  return done;
}

void RawReader::Seek(uint64_t position)
{
  if (position < m_size)
    m_position = position;
}

ZipReader::ZipReader(Strong<IByteSource> source, uint64_t start, uint64_t compressedLength, Format format)
  : m_source(std::move(source)), m_start(start), m_compressedLength(compressedLength)
{
  // Zip members hold raw deflate data (no zlib header, 32 KiB window).
  const int windowBits = format == Format::kRawDeflate ? -MAX_WBITS : MAX_WBITS;
  if (inflateInit2(&m_zlib, windowBits) != Z_OK)
    m_failed = true;
}

ZipReader::~ZipReader()
{
  inflateEnd(&m_zlib);
}

size_t ZipReader::Read(void* destination, size_t length)
{
  size_t done = 0;
  while (done < length) {
    if (m_windowPosition == m_windowEnd && !Refill())
      break;
    const size_t count = std::min(length - done, m_windowEnd - m_windowPosition);
    if (destination)
      std::memcpy(static_cast<char*>(destination) + done, m_window + m_windowPosition, count);
    m_windowPosition += count;
    done += count;
  }
  m_total += done;
  return done;
}

// Inflates the next window full, feeding compressed input as zlib asks for it; a window comes back less
// than full only at the end of the data.
bool ZipReader::Refill()
{
  if (m_failed || m_finished)
    return false;
  m_zlib.next_out = m_window;
  m_zlib.avail_out = kChunk;
  while (m_zlib.avail_out > 0) {
    if (m_zlib.avail_in == 0 && m_consumed < m_compressedLength) {
      const size_t piece = size_t(std::min<uint64_t>(kChunk, m_compressedLength - m_consumed));
      const size_t count = m_source->ReadAt(m_start + m_consumed, m_input, piece);
      m_consumed += piece;
      m_zlib.next_in = m_input;
      m_zlib.avail_in = unsigned(count);
      if (count < piece)
        m_compressedLength = m_consumed;  // the source ends early: zlib reports the truncation
    }
    const int result = inflate(&m_zlib, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      m_finished = true;
      break;
    }
    if (result != Z_OK) {
      m_failed = true;
      break;
    }
  }
  m_windowPosition = 0;
  m_windowEnd = kChunk - m_zlib.avail_out;
  return m_windowEnd > 0;
}

Strong<MappedStream> BinaryArchive::MakeCursor(const Strong<MappedStream>& cursor) const
{
  if (cursor && cursor->Source() == m_source)
    return cursor;
  return MakeStrong<MappedStream>(m_source);
}

Strong<ZipReader> BinaryArchive::MakeZipReader(uint64_t start, uint64_t compressedLength, ZipReader::Format format,
                                               const Strong<MappedStream>& cursor) const
{
  return MakeStrong<ZipReader>(MakeCursor(cursor), start, compressedLength, format);
}

Strong<RawReader> BinaryArchive::MakeRawReader(uint64_t start, uint64_t size, const Strong<MappedStream>& cursor) const
{
  return MakeStrong<RawReader>(MakeCursor(cursor), start, size);
}
