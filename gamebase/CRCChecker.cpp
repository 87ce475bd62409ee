#include "gamebase/CRCChecker.h"

#include "gamebase/QuickHash.h"
#include "io/FileReaders.h"

#include <algorithm>

#include <zlib.h>

namespace Game {
namespace {

// A buffer too small to make progress with would never finish a file.
constexpr size_t kSmallestBuffer = 4096;

}  // namespace

CRCChecker4::CRCChecker4(uint32_t bufferSize)
    : m_bufferSize(std::max<size_t>(bufferSize, kSmallestBuffer)), m_buffer(new uint8_t[m_bufferSize])
{
}

int32_t CRCChecker4::CheckFile(const std::string& folderPath, const Content& record)
{
  const Content4* record4 = dynamic_cast<const Content4*>(&record);
  if (!record4)
    return HashMismatch;
  Strong<FileSource> file = FileSource::OpenFile(folderPath + record.m_name, false);
  if (!file)
    return FileUnreadable;
  const uint64_t size = file->Size();
  if (size != record.m_size)
    return SizeMismatch;
  if (!(record.m_flags & Content::kFullHash))
    return CheckOk;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t offset = 0;
  while (offset < size) {
    const size_t wanted = size_t(std::min<uint64_t>(m_bufferSize, size - offset));
    const size_t count = file->ReadAt(offset, m_buffer.get(), wanted);
    crc = crc32(crc, m_buffer.get(), uInt(count));
    offset += count;
    if (count < wanted)
      break;
  }
  return uint32_t(crc) == record4->m_crc ? CheckOk : HashMismatch;
}

int32_t CRCChecker5::CheckFile(const std::string& folderPath, const Content& record)
{
  const Content5* record5 = dynamic_cast<const Content5*>(&record);
  if (!record5)
    return HashMismatch;
  Strong<FileSource> file = FileSource::OpenFile(folderPath + record.m_name, false);
  if (!file)
    return FileUnreadable;
  const uint64_t size = file->Size();
  if (size != record.m_size)
    return SizeMismatch;
  const QuickHash quick = ComputeQuickHash(file, size, m_mode != 0);
  if (quick.m_digest != record5->m_quickHash)
    return SizeMismatch;
  if (!(record.m_flags & Content::kFullHash))
    return CheckOk;
  const crypto::Md5Digest full = quick.m_isFullMd5 ? quick.m_digest : FullMd5(file);
  return full == record5->m_fullHash ? CheckOk : HashMismatch;
}

Strong<ICRCChecker> CreateCRCChecker(int32_t format, uint32_t bufferSize)
{
  switch (format) {
  case 4:
    return MakeStrong<CRCChecker4>(bufferSize);
  case 5:
    return MakeStrong<CRCChecker5>();
  default:
    return nullptr;
  }
}

}  // namespace Game
