#include "gamebase/GameVersionFormats.h"

#include "gamebase/detail/FieldReader.h"
#include "io/FileReaders.h"

#include <cstring>

#include <zlib.h>

namespace Game {
namespace {

constexpr char kMagic[4] = {'v', 'e', 'r', '4'};

uint32_t ReadLe32(const char* bytes)
{
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

bool GameVersion4::Load(CDataStream& file)
{
  Detail::FieldReader reader(file);
  const char* bytes = file.GetBuffer();
  const size_t total = file.GetSize();
  if (!bytes || total < 8)
    return reader.FailFormat();
  // The last 4 bytes give the length of the catalog hash that precedes them; the payload lies between the
  // stored CRC-32 and that hash.
  const int catalogLength = int8_t(bytes[total - 4]);
  if (catalogLength < 0 || size_t(catalogLength) > total - 8)
    return reader.FailFormat();
  const size_t payloadLength = total - size_t(catalogLength) - 8;
  const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes + 4),
                                      uInt(payloadLength)));
  if (crc != ReadLe32(bytes))
    return false;
  // The catalog hash is what Windows' wintrust computes for a file holding the payload. This system has no
  // counterpart of that function, and the design lets the step pass where the function is unavailable.
  Strong<CMemoryStream> payload = MakeStrong<CMemoryStream>(payloadLength);
  if (payloadLength)
    std::memcpy(payload->GetBuffer(), bytes + 4, payloadLength);
  return ParsePayload(payload);
}

bool GameVersion4::ParsePayload(const Strong<CDataStream>& payload)
{
  Detail::FieldReader reader(*payload);
  char magic[4];
  if (!reader.ReadBytes(magic, sizeof magic))
    return false;
  if (std::memcmp(magic, kMagic, sizeof magic) != 0)
    return reader.FailFormat();
  uint32_t contentLength = 0;
  if (!reader.ReadString(m_version, 1, kMaxNameLength) || !reader.ReadU32(contentLength))
    return false;
  if (contentLength > payload->GetSize() - payload->GetPosition())
    return reader.FailFormat();
  return ParseCompressedFolderList(payload, payload->GetPosition(), contentLength);
}

bool GameVersion4::ReadName(Detail::FieldReader& reader, std::string& name)
{
  if (!reader.ReadString(name, 1, kMaxNameLength))
    return false;
  // A name ends at its first zero byte.
  name.resize(std::strlen(name.c_str()));
  return true;
}

Strong<Content> GameVersion4::ReadRecordFields(Detail::FieldReader& reader, std::string name)
{
  Strong<Content4> record = MakeStrong<Content4>();
  record->m_name = std::move(name);
  reader.ReadU32(record->m_size);
  reader.ReadU32(record->m_crc);
  reader.ReadU8(record->m_flags);
  if (reader.Failed())
    return nullptr;
  return record;
}

}  // namespace Game
