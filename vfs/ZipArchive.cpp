#include "vfs/ZipArchive.h"

#include "basic/Report.h"
#include "io/FileReaders.h"
#include "io/ZipReaders.h"
#include "nstl/StrProc.h"
#include "vfs/TemporaryFile.h"
#include "vfs/VfsNames.h"
#include "vfs/ZipFormat.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace NVFS {

// The bytes of an opened pack: the whole pack file mapped read-only, or a memory block its owner keeps.
// The archive and every view or reader of its members share it, so the pack stays mapped while any of
// them lives; its shared_ptr counts, unlike the counted objects' plain ones, may change on any thread.
class PackImage {
public:
  explicit PackImage(const std::filesystem::path& path) : m_file(MakeStrong<CMemoryMappedFile>(path, false))
  {
    if (m_file->CanRead()) {
      m_begin = m_file->GetBuffer();
      m_size = m_file->GetSize();
    }
  }
  PackImage(const void* block, size_t length) : m_begin(static_cast<const char*>(block)), m_size(length) {}

  const char* Begin() const { return m_begin; }
  size_t Size() const { return m_size; }
  bool Holds(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

private:
  Strong<CMemoryMappedFile> m_file;
  const char* m_begin = nullptr;
  size_t m_size = 0;
};

namespace {

// Raw deflate cannot expand a byte into more than 1032 bytes; a member that claims more is corrupt, and
// believing it would allocate far beyond what the pack holds.
constexpr uint64_t kDeflateRatioLimit = 1032;
constexpr uint64_t kDeflateSlack = 1024;

// Never destroyed: file systems and archives may still be released while statics are torn down.
std::recursive_mutex& MemberLock()
{
  static std::recursive_mutex* s_lock = new std::recursive_mutex;
  return *s_lock;
}

// A stored member as a read-only stream over the pack's mapping.
class MemberView : public CMemoryMappedFile {
public:
  MemberView(std::shared_ptr<const PackImage> image, uint64_t offset, size_t length)
    : CMemoryMappedFile(static_cast<const void*>(image->Begin() + offset), length), m_image(std::move(image))
  {
  }

private:
  std::shared_ptr<const PackImage> m_image;
};

// A raw reader over a stored member.
class MemberRawReader : public RawReader {
public:
  MemberRawReader(std::shared_ptr<const PackImage> image, uint64_t offset, uint64_t length)
    : RawReader(MakeStrong<MappedStream>(FileSource::FromMemory(image->Begin(), image->Size())), offset, length),
      m_image(std::move(image))
  {
  }

private:
  std::shared_ptr<const PackImage> m_image;
};

// The pack's bytes for the inflating reader.
class PackBytes : public IByteSource {
public:
  explicit PackBytes(std::shared_ptr<const PackImage> image) : m_image(std::move(image)) {}

  uint64_t Size() const override { return m_image->Size(); }
  size_t ReadAt(uint64_t offset, void* destination, size_t length) override
  {
    if (offset >= m_image->Size())
      return 0;
    const size_t count = size_t(std::min<uint64_t>(length, m_image->Size() - offset));
    std::memcpy(destination, m_image->Begin() + offset, count);
    return count;
  }

private:
  std::shared_ptr<const PackImage> m_image;
};

}  // namespace

// Reports a reason that rejects the whole pack and keeps its text.
#define KR_REJECT(...)                                   \
  do {                                                   \
    m_rejection = StrProc::Format(__VA_ARGS__);          \
    KR_REPORT("%s", m_rejection.c_str());                \
  } while (false)

bool ZipMember::IsFolder() const
{
  return (attributes & Zip::kAttributeFolder) != 0;
}

ZipArchive::ZipArchive(const std::filesystem::path& path)
  : m_image(std::make_shared<PackImage>(path)), m_path(path.string()), m_name(ToLowerAscii(m_path))
{
  Open();
}

ZipArchive::ZipArchive(std::string name, const void* block, size_t length)
  : m_image(std::make_shared<PackImage>(block, length)), m_path(std::move(name)), m_name(ToLowerAscii(m_path))
{
  Open();
}

ZipArchive::~ZipArchive() = default;

void ZipArchive::Open()
{
  const char* pack = m_image->Begin();
  const size_t size = m_image->Size();
  if (!pack || size < Zip::kEndSize) {
    KR_REJECT("Processing archive %s: invalid archive header offset", m_name.c_str());
    return;
  }
  const char* end = pack + size - Zip::kEndSize;
  if (Zip::Read32(end) != Zip::kEndSignature) {
    KR_REJECT("Processing archive %s: Can't recognize zip dir header", m_name.c_str());
    return;
  }
  const uint32_t directorySize = Zip::Read32(end + Zip::kEndDirectorySize);
  const uint32_t directoryOffset = Zip::Read32(end + Zip::kEndDirectoryOffset);
  if (!m_image->Holds(directoryOffset, directorySize)) {
    KR_REJECT("CMemoryMappedFileFragment is invalid");
    return;
  }
  const char* directory = pack + directoryOffset;
  std::vector<const char*> records;
  size_t at = 0;
  while (at < directorySize) {
    const char* record = directory + at;
    const int number = int(records.size());
    if (directorySize - at < Zip::kDirectorySize) {
      KR_REJECT("Out of bounds");
      return;
    }
    const size_t nameLength = Zip::Read16(record + Zip::kDirectoryNameLength);
    const size_t recordSize = Zip::kDirectorySize + nameLength + Zip::Read16(record + Zip::kDirectoryExtraLength) +
                              Zip::Read16(record + Zip::kDirectoryCommentLength);
    // The name as far as the directory holds it, for the diagnostics.
    const std::string name(record + Zip::kDirectorySize,
                           std::min(nameLength, size_t(directorySize - at - Zip::kDirectorySize)));
    if (Zip::Read32(record) != Zip::kDirectorySignature) {
      KR_REJECT("Entry %d (%s) has wrong signature", number, name.c_str());
      return;
    }
    const uint16_t method = Zip::Read16(record + Zip::kDirectoryMethod);
    if (method != Zip::kMethodStored && method != Zip::kMethodDeflated) {
      KR_REJECT("Entry %d (%s) has wrong compression %d (only STORE and DEFLATE supported (options -0 and -9 in "
                "zip.exe clu) )",
                number, name.c_str(), int(method));
      return;
    }
    if (recordSize > directorySize - at) {
      KR_REJECT("Out of bounds");
      return;
    }
    records.push_back(record);
    at += recordSize;
  }
  m_members = std::move(records);
}

ZipMember ZipArchive::GetMember(int index) const
{
  const char* record = m_members[size_t(index)];
  ZipMember member;
  member.name = std::string_view(record + Zip::kDirectorySize, Zip::Read16(record + Zip::kDirectoryNameLength));
  member.method = Zip::Read16(record + Zip::kDirectoryMethod);
  member.timeStamp = uint32_t(Zip::Read16(record + Zip::kDirectoryTimeStamp + 2)) << 16 |
                     Zip::Read16(record + Zip::kDirectoryTimeStamp);
  member.compressedSize = Zip::Read32(record + Zip::kDirectoryCompressed);
  member.uncompressedSize = Zip::Read32(record + Zip::kDirectoryUncompressed);
  member.attributes = Zip::Read32(record + Zip::kDirectoryAttributes);
  return member;
}

int ZipArchive::FindMember(std::string_view name) const
{
  for (int index = 0; index < GetMemberCount(); ++index)
    if (GetMember(index).name == name)
      return index;
  return -1;
}

// Reads the member's local header (under the member lock).
bool ZipArchive::LocateData(int index, MemberData* data)
{
  if (index < 0 || index >= GetMemberCount()) {
    KR_REPORT("index (%d) is too large, totally %d files in archive", index, GetMemberCount());
    return false;
  }
  const char* record = m_members[size_t(index)];
  const uint32_t localOffset = Zip::Read32(record + Zip::kDirectoryLocalOffset);
  if (!m_image->Holds(localOffset, Zip::kLocalSize)) {
    KR_REPORT("Out of bounds");
    return false;
  }
  const char* local = m_image->Begin() + localOffset;
  if (Zip::Read32(local) != Zip::kLocalSignature)
    KR_REPORT("can't recognize zip local header");
  const bool sizesInDirectory = (Zip::Read16(local + Zip::kLocalFlags) & Zip::kFlagDataDescriptor) != 0;
  data->method = Zip::Read16(local + Zip::kLocalMethod);
  data->compressedSize =
      Zip::Read32(sizesInDirectory ? record + Zip::kDirectoryCompressed : local + Zip::kLocalCompressed);
  data->uncompressedSize =
    Zip::Read32(sizesInDirectory ? record + Zip::kDirectoryUncompressed : local + Zip::kLocalUncompressed);
  data->offset = uint64_t(localOffset) + Zip::kLocalSize + Zip::Read16(local + Zip::kLocalNameLength) +
                 Zip::Read16(local + Zip::kLocalExtraLength);
  const uint32_t stored = data->method == Zip::kMethodStored ? data->uncompressedSize : data->compressedSize;
  if (!m_image->Holds(data->offset, stored)) {
    KR_REPORT("Out of bounds");
    return false;
  }
  if (data->method != Zip::kMethodStored && data->method != Zip::kMethodDeflated) {
    KR_REPORT("Can support only STORE and DEFLAT compression methods");
    return false;
  }
  return true;
}

Strong<CDataStream> ZipArchive::OpenMember(int index)
{
  std::lock_guard lock(MemberLock());
  MemberData data;
  if (!LocateData(index, &data))
    return {};
  if (data.method == Zip::kMethodStored)
    return MakeStrong<MemberView>(m_image, data.offset, data.uncompressedSize);
  return Inflate(index, data);
}

Strong<CDataStream> ZipArchive::Inflate(int index, const MemberData& data)
{
  const std::string name(GetMember(index).name);
  if (data.uncompressedSize > data.compressedSize * kDeflateRatioLimit + kDeflateSlack) {
    KR_REPORT("Entry %d (%s) claims %u bytes that %u deflated bytes cannot hold", index, name.c_str(),
              data.uncompressedSize, data.compressedSize);
    return {};
  }
  Strong<CMemoryStream> stream = MakeStrong<CMemoryStream>(size_t(data.uncompressedSize));
  if (stream->IsFailed())
    return {};
  ZipReader reader(MakeStrong<PackBytes>(m_image), data.offset, data.compressedSize, ZipReader::Format::kRawDeflate);
  if (reader.Read(stream->GetBuffer(), data.uncompressedSize) != data.uncompressedSize) {
    KR_REPORT("Entry %d (%s) cannot be inflated", index, name.c_str());
    return {};
  }
  return stream;
}

Strong<IRawFileReader> ZipArchive::OpenRawMember(int index)
{
  std::lock_guard lock(MemberLock());
  MemberData data;
  if (!LocateData(index, &data) || data.method != Zip::kMethodStored)
    return {};
  return MakeStrong<MemberRawReader>(m_image, data.offset, data.uncompressedSize);
}

Strong<IFileReader> ZipArchive::OpenPackedMember(int index)
{
  std::lock_guard lock(MemberLock());
  MemberData data;
  if (!LocateData(index, &data))
    return {};
  if (data.method == Zip::kMethodStored)
    return MakeStrong<ZipReader>(MakeStrong<PackBytes>(m_image), data.offset, data.uncompressedSize,
                                 ZipReader::Format::kZlib);
  Strong<CDataStream> inflated = Inflate(index, data);
  if (!inflated)
    return {};
  return MakeStrong<ZipReader>(MakeStrong<ZipMemoryStream>(inflated), 0, inflated->GetSize(), ZipReader::Format::kZlib);
}

Strong<TemporaryFile> ZipArchive::ExtractMember(int index)
{
  Strong<TemporaryFile> file = TemporaryFile::Create();
  if (!file)
    return {};
  Strong<CDataStream> content = OpenMember(index);
  if (!content)
    return {};
  if (!file->Write(content->GetBuffer(), content->GetSize())) {
    KR_REPORT("Can't write to temporary file");
    return {};
  }
  file->Close();
  return file;
}

int ZipArchive::GetRevision()
{
  std::lock_guard lock(MemberLock());
  if (m_revision != 0)
    return m_revision;
  const int index = FindMember("revision");
  Strong<CDataStream> content = index >= 0 ? OpenMember(index) : nullptr;
  bool parsed = false;
  int revision = 0;
  if (content)
    revision = StrProc::ToInt(std::string_view(content->GetBuffer() ? content->GetBuffer() : "", content->GetSize()), &parsed);
  m_revision = parsed ? revision : -1;
  return m_revision;
}

}  // namespace NVFS
