#include "gamebase/detail/FieldReader.h"

#include "basic/Report.h"

#include <algorithm>

namespace Game::Detail {
namespace {

// Strings over data of unknown length are read in growing pieces, the first of this size.
constexpr size_t kFirstPiece = 4096;

}  // namespace

FieldReader::FieldReader(CDataStream& stream) : m_reader(stream), m_stream(&stream) {}

FieldReader::FieldReader(IFileReader& reader) : m_reader(reader) {}

std::optional<uint64_t> FieldReader::Remaining() const
{
  if (!m_stream)
    return std::nullopt;
  return m_stream->GetSize() - m_stream->GetPosition();
}

bool FieldReader::FailRead()
{
  if (!m_failed)
    KR_REPORT("Can't read from stream");
  m_failed = true;
  return false;
}

bool FieldReader::FailFormat()
{
  if (!m_failed)
    KR_REPORT("Invalid game.version format");
  m_failed = true;
  return false;
}

bool FieldReader::ReadBytes(void* destination, size_t length)
{
  if (m_failed)
    return false;
  if (length == 0)
    return true;
  if (!m_reader.CanRead() || m_reader.Read(destination, length) != length)
    return FailRead();
  return true;
}

bool FieldReader::ReadU32(uint32_t& value)
{
  uint8_t bytes[4];
  if (!ReadBytes(bytes, sizeof bytes))
    return false;
  value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

bool FieldReader::ReadU8(uint8_t& value)
{
  return ReadBytes(&value, 1);
}

bool FieldReader::Skip(size_t length)
{
  uint8_t scratch[64];
  while (length > 0) {
    const size_t piece = std::min(length, sizeof scratch);
    if (!ReadBytes(scratch, piece))
      return false;
    length -= piece;
  }
  return !m_failed;
}

bool FieldReader::ReadString(std::string& text, uint32_t minLength, uint32_t maxLength)
{
  uint32_t length = 0;
  if (!ReadU32(length))
    return false;
  const std::optional<uint64_t> remaining = Remaining();
  if (length < minLength || length > maxLength || (remaining && length > *remaining))
    return FailFormat();
  text.clear();
  if (remaining) {
    text.resize(length);
    return ReadBytes(text.data(), length);
  }
  while (text.size() < length) {
    // Pieces double with what arrived, so the memory taken stays within twice the bytes actually read.
    const size_t piece = std::min<size_t>(std::max(kFirstPiece, text.size()), length - text.size());
    const size_t start = text.size();
    text.resize(start + piece);
    if (!ReadBytes(text.data() + start, piece))
      return false;
  }
  return true;
}

}  // namespace Game::Detail
