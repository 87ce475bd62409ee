#include "io/Streams.h"

#include "basic/Report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kGrowStepLimit = 0x100000;  // 1 MiB
constexpr size_t kGrowUnit = 4096;

// The capacity a stream grows to when its position reaches `position`: doubling, but never more than
// 1 MiB ahead, in whole 4 KiB units.
size_t GrownCapacity(size_t position)
{
  size_t capacity = std::min(position + kGrowStepLimit, 2 * position);
  if (capacity <= kGrowUnit)
    return kGrowUnit;
  return capacity / kGrowUnit * kGrowUnit;
}

}  // namespace

size_t CDataStream::Read(void* destination, size_t length)
{
  if (!HasReadAccess())
    KR_REPORT("No read access rights");
  if (length == 0)
    return 0;
  if (length <= m_size - m_position) {
    std::memcpy(destination, m_buffer + m_position, length);
    m_position += length;
    return length;
  }
  size_t delivered = m_size - m_position;
  if (delivered > 0)
    std::memcpy(destination, m_buffer + m_position, delivered);
  std::memset(static_cast<char*>(destination) + delivered, 0, length - delivered);
  m_position = m_size;
  m_flags |= kFailed;
  return delivered;
}

bool CDataStream::Write(const void* source, size_t length)
{
  const size_t oldSize = m_size;
  const size_t oldPosition = m_position;
  if (!HasWriteAccess()) {
    KR_REPORT("No write access rights");
    // A read-only buffer may be a read-only mapping: copying into it would crash. Fail like a failed grow.
    m_position = m_size = oldSize;
    m_flags |= kFailed;
    return false;
  }
  if (length > SIZE_MAX - m_position) {
    KR_REPORT("pointer out of buffer");
    m_flags |= kFailed;
    return false;
  }
  m_position += length;
  if (m_position > m_size)
    m_size = m_position;
  if (m_position > m_capacity && !Grow(oldSize))
    return false;
  if (length > 0)
    std::memcpy(m_buffer + oldPosition, source, length);
  return true;
}

bool CDataStream::Grow(size_t oldSize)
{
  if (IsFailed() || !HasWriteAccess()) {
    m_position = m_size = oldSize;
    m_flags |= kFailed;
    return false;
  }
  if (m_position <= m_capacity)
    KR_REPORT("current position out of buffer!");
  if (m_position != m_size)
    KR_REPORT("current position out of file end!");
  ResizeBuffer(oldSize, GrownCapacity(m_position));
  return !IsFailed();
}

void CDataStream::Seek(int64_t position)
{
  if (position < 0) {
    KR_REPORT("pointer out of buffer");
    return;
  }
  const size_t oldSize = m_size;
  m_position = size_t(position);
  if (m_position > m_size)
    m_size = m_position;
  if (m_position > m_capacity)
    Grow(oldSize);
}

void CDataStream::SetSize(size_t size)
{
  if (!HasWriteAccess()) {
    KR_REPORT("No write access rights");
    return;
  }
  if (size > m_capacity) {
    const size_t oldPosition = m_position;
    Seek(int64_t(size));
    m_position = oldPosition;
    if (IsFailed())
      return;
  }
  m_size = size;
  m_position = std::min(m_position, size);
}

void CDataStream::Reserve(size_t capacity)
{
  if (capacity > m_capacity)
    ResizeBuffer(m_size, capacity);
}

void CDataStream::Fail()
{
  m_buffer = nullptr;
  m_capacity = m_size = m_position = 0;
  m_flags |= kFailed;
}

void CDataStream::CopyFields(CDataStream& to, const CDataStream& from)
{
  to.m_buffer = from.m_buffer;
  to.m_capacity = from.m_capacity;
  to.m_size = from.m_size;
  to.m_position = from.m_position;
  to.m_flags = from.m_flags;
}

CMemoryStream::CMemoryStream()
{
  m_flags = kReadAccess | kWriteAccess;
}

CMemoryStream::CMemoryStream(size_t length)
{
  m_flags = kReadAccess | kWriteAccess;
  if (length == 0)
    return;
  m_buffer = static_cast<char*>(std::calloc(length, 1));
  if (!m_buffer) {
    Fail();
    return;
  }
  m_capacity = m_size = length;
}

CMemoryStream::~CMemoryStream()
{
  std::free(m_buffer);
}

void CMemoryStream::ResizeBuffer(size_t keep, size_t capacity)
{
  char* buffer = capacity ? static_cast<char*>(std::malloc(capacity)) : nullptr;
  if (capacity && !buffer) {
    std::free(m_buffer);
    Fail();
    return;
  }
  const size_t kept = std::min({keep, capacity, m_capacity});
  if (kept > 0)
    std::memcpy(buffer, m_buffer, kept);
  std::free(m_buffer);
  m_buffer = buffer;
  m_capacity = capacity;
}

// The bytes to keep stay in the file across the remap.
void CMappedStream::ResizeBuffer(size_t, size_t capacity)
{
  const size_t position = m_position;
  const size_t size = m_size;
  CloseView();
  if (!IsFailed())
    SetupView(capacity, position, size);
}

void CMappedStream::Flush()
{
  if (m_buffer)
    FlushView(m_buffer);
}

bool CMappedStream::SetupView(size_t viewSize, size_t position, size_t size)
{
  if (size < position)
    KR_REPORT("position exceeds size!");
  if (viewSize < size)
    KR_REPORT("requested size exceeds buff size!");
  char* view = viewSize ? MapView(viewSize) : nullptr;
  if (viewSize && !view) {
    Fail();
    return false;
  }
  m_buffer = view;
  m_capacity = viewSize;
  m_size = size;
  m_position = position;
  return true;
}

void CMappedStream::CloseView()
{
  if (m_buffer)
    UnmapView(m_buffer);
  m_buffer = nullptr;
  const bool trim = m_size != m_capacity && !IsFailed();
  m_capacity = 0;
  if (trim)
    SetFileSize(m_size);
}
