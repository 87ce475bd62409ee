#include "gamebase/GameVersionFormats.h"

#include "crypto/VersionSignature.h"
#include "gamebase/detail/FieldReader.h"

#include <cstring>
#include <span>

namespace Game {
namespace {

constexpr char kMagic[4] = {'v', 'e', 'r', '5'};

// A blob of the file into a stream of its own; false on a bad length or a short read. A zero length gives an
// empty stream.
bool ReadBlob(Detail::FieldReader& reader, CDataStream& file, Strong<CDataStream>& blob)
{
  uint32_t length = 0;
  if (!reader.ReadU32(length))
    return false;
  if (length > GameVersionBase::kMaxFieldLength || length > file.GetSize() - file.GetPosition())
    return reader.FailFormat();
  blob = MakeStrong<CMemoryStream>(length);
  return reader.ReadBytes(blob->GetBuffer(), length);
}

std::span<const uint8_t> Bytes(const CDataStream& stream)
{
  return {reinterpret_cast<const uint8_t*>(stream.GetBuffer()), stream.GetSize()};
}

}  // namespace

bool GameVersion5::SplitContainer(CDataStream& file, Strong<CDataStream>& payload, Strong<CDataStream>& signature)
{
  Detail::FieldReader reader(file);
  return ReadBlob(reader, file, payload) && ReadBlob(reader, file, signature);
}

bool GameVersion5::Load(CDataStream& file)
{
  Strong<CDataStream> payload, signature;
  if (!SplitContainer(file, payload, signature))
    return false;
  if (payload->GetSize() == 0 || signature->GetSize() == 0)
    return false;
  if (!Crypto::VerifyVersionSignature(Bytes(*payload), Bytes(*signature)))
    return false;
  return ParsePayload(payload);
}

bool GameVersion5::ParsePayload(const Strong<CDataStream>& payload)
{
  Detail::FieldReader reader(*payload);
  char magic[4];
  uint32_t contentLength = 0;
  if (!reader.ReadBytes(magic, sizeof magic) || !reader.ReadString(m_version, 0, kMaxFieldLength))
    return false;
  if (std::memcmp(magic, kMagic, sizeof magic) != 0)
    return reader.FailFormat();
  if (!reader.ReadU32(contentLength))
    return false;
  if (contentLength > kMaxFieldLength || contentLength > payload->GetSize() - payload->GetPosition())
    return reader.FailFormat();
  return ParseCompressedFolderList(payload, payload->GetPosition(), contentLength);
}

bool GameVersion5::ReadName(Detail::FieldReader& reader, std::string& name)
{
  return reader.ReadString(name, 0, kMaxFieldLength);
}

Strong<Content> GameVersion5::ReadRecordFields(Detail::FieldReader& reader, std::string name)
{
  Strong<Content5> record = MakeStrong<Content5>();
  record->m_name = std::move(name);
  reader.ReadU32(record->m_size);
  reader.ReadBytes(record->m_fullHash.data(), record->m_fullHash.size());
  reader.ReadBytes(record->m_quickHash.data(), record->m_quickHash.size());
  reader.ReadU8(record->m_flags);
  if (reader.Failed())
    return nullptr;
  return record;
}

}  // namespace Game
