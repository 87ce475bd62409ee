#include "gamebase/CRCChecker.h"

#include "gamebase/QuickHash.h"
#include "io/FileReaders.h"

#include <algorithm>

#include <zlib.h>

namespace Game {
namespace {

// A buffer too small to make progress with would never finish a file.
constexpr size_t kSmallestBuffer = 4096;

// The first steps of both checkers: the record's format, the file's presence and size. CheckOk lets the
// checker go on with `file` and `size`.
template <class Record>
int32_t OpenAndCompareSize(const std::string& folderPath, const Content& record, const Record*& typed,
                           Strong<FileSource>& file, uint64_t& size)
{
  typed = dynamic_cast<const Record*>(&record);
  if (!typed)
    return HashMismatch;
  file = FileSource::OpenFile(folderPath + record.m_name, false);
  if (!file)
    return FileUnreadable;
  size = file->SizeWhenOpened();
  return size == record.m_size ? CheckOk : SizeMismatch;
}

}  // namespace

CRCChecker4::CRCChecker4(uint32_t bufferSize)
    : m_bufferSize(std::max<size_t>(bufferSize, kSmallestBuffer)), m_buffer(new uint8_t[m_bufferSize])
{
}

int32_t CRCChecker4::CheckFile(const std::string& folderPath, const Content& record)
{
  const Content4* record4 = nullptr;
  Strong<FileSource> file;
  uint64_t size = 0;
  if (const int32_t code = OpenAndCompareSize(folderPath, record, record4, file, size); code != CheckOk)
    return code;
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
  const Content5* record5 = nullptr;
  Strong<FileSource> file;
  uint64_t size = 0;
  if (const int32_t code = OpenAndCompareSize(folderPath, record, record5, file, size); code != CheckOk)
    return code;
  const QuickHash quick = ComputeQuickHash(file, size, m_mode != 0);
  if (quick.m_digest != record5->m_quickHash)
    return SizeMismatch;
  if (!(record.m_flags & Content::kFullHash))
    return CheckOk;
  const Crypto::Md5Digest full = quick.m_isFullMd5 ? quick.m_digest : FullMd5(file);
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
