#include "vfs/ZipWriter.h"

#include "io/FileReaders.h"
#include "vfs/DiskFiles.h"
#include "vfs/Stream.h"
#include "vfs/ZipFormat.h"

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

namespace NVFS {
namespace {

constexpr uint16_t kVersionNeeded = 20;                // 2.0: deflate
constexpr uint16_t kVersionMadeBy = 3 << 8 | 20;       // Unix, 2.0: the external attributes hold the mode
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint16_t kFlagMaximumCompression = 0x0002;  // deflate at level 9
constexpr uint64_t kZip32Limit = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMemberLimit = std::numeric_limits<uint16_t>::max();

// Collects what the packer writes.
class BufferWriter : public IWriter {
public:
  bool Write(const void* buffer, uint32_t length, uint32_t* written) override
  {
    m_bytes.append(static_cast<const char*>(buffer), length);
    if (written)
      *written = length;
    return true;
  }
  std::string m_bytes;
};

bool IsAscii(std::string_view name)
{
  return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ZipWriter::ZipWriter(const std::filesystem::path& path) : m_file(MakeStrong<FileWriter>(path))
{
  if (!m_file->IsOpen())
    m_error = "cannot create " + path.string();
}

bool ZipWriter::Fail(std::string text)
{
  if (m_error.empty())
    m_error = std::move(text);
  m_file->Close();
  return false;
}

bool ZipWriter::Put(const void* bytes, size_t length)
{
  const char* at = static_cast<const char*>(bytes);
  while (length > 0) {
    const uint32_t piece = uint32_t(std::min<size_t>(length, 1u << 30));
    uint32_t written = 0;
    if (!m_file->Write(at, piece, &written))
      return Fail("write failed (disk full?)");
    at += piece;
    length -= piece;
    m_offset += piece;
  }
  return true;
}

bool ZipWriter::AddMember(std::string_view name, const void* content, size_t length, uint32_t timeStamp,
                          uint32_t unixMode, PackMethod method)
{
  if (!m_error.empty())
    return false;
  if (name.empty() || name.size() > std::numeric_limits<uint16_t>::max())
    return Fail("member name too long or empty: " + std::string(name.substr(0, 100)));
  if (m_members == kMemberLimit)
    return Fail("more than 65535 members");
  uint16_t methodCode = Zip::kMethodStored;
  std::string deflated;
  if (method == PackMethod::kDeflate && length > 0) {
    Strong<BufferWriter> buffer = MakeStrong<BufferWriter>();
    ZipPacker packer(buffer, ZipPacker::Format::kRawDeflate);
    if (!packer.Write(content, length) || !packer.Finish())
      return Fail("deflate failed for " + std::string(name));
    if (buffer->m_bytes.size() < length) {
      deflated = std::move(buffer->m_bytes);
      methodCode = Zip::kMethodDeflated;
    }
  }
  const void* data = methodCode == Zip::kMethodDeflated ? deflated.data() : content;
  const size_t dataLength = methodCode == Zip::kMethodDeflated ? deflated.size() : length;
  const uint64_t localOffset = m_offset;
  if (length > kZip32Limit || localOffset + Zip::kLocalSize + name.size() + dataLength > kZip32Limit)
    return Fail("the pack would pass 4 GiB at " + std::string(name));
  uLong crc = crc32(0, nullptr, 0);
  for (size_t done = 0; done < length;) {
    const uInt piece = uInt(std::min<size_t>(length - done, 1u << 30));
    crc = crc32(crc, static_cast<const Bytef*>(content) + done, piece);
    done += piece;
  }
  const uint16_t flags = uint16_t((IsAscii(name) ? 0 : kFlagUtf8Name) |
                                  (methodCode == Zip::kMethodDeflated ? kFlagMaximumCompression : 0));

  unsigned char local[Zip::kLocalSize] = {};
  Zip::Write32(local, Zip::kLocalSignature);
  Zip::Write16(local + Zip::kLocalNeeded, kVersionNeeded);
  Zip::Write16(local + Zip::kLocalFlags, flags);
  Zip::Write16(local + Zip::kLocalMethod, methodCode);
  Zip::Write32(local + Zip::kLocalTimeStamp, timeStamp);
  Zip::Write32(local + Zip::kLocalCrc, uint32_t(crc));
  Zip::Write32(local + Zip::kLocalCompressed, uint32_t(dataLength));
  Zip::Write32(local + Zip::kLocalUncompressed, uint32_t(length));
  Zip::Write16(local + Zip::kLocalNameLength, uint16_t(name.size()));
  if (!Put(local, sizeof local) || !Put(name.data(), name.size()) || !Put(data, dataLength))
    return false;

  unsigned char record[Zip::kDirectorySize] = {};
  Zip::Write32(record, Zip::kDirectorySignature);
  Zip::Write16(record + Zip::kDirectoryMadeBy, kVersionMadeBy);
  Zip::Write16(record + Zip::kDirectoryNeeded, kVersionNeeded);
  Zip::Write16(record + Zip::kDirectoryFlags, flags);
  Zip::Write16(record + Zip::kDirectoryMethod, methodCode);
  Zip::Write32(record + Zip::kDirectoryTimeStamp, timeStamp);
  Zip::Write32(record + Zip::kDirectoryCrc, uint32_t(crc));
  Zip::Write32(record + Zip::kDirectoryCompressed, uint32_t(dataLength));
  Zip::Write32(record + Zip::kDirectoryUncompressed, uint32_t(length));
  Zip::Write16(record + Zip::kDirectoryNameLength, uint16_t(name.size()));
  Zip::Write32(record + Zip::kDirectoryAttributes, (uint32_t(S_IFREG) | (unixMode & 07777)) << 16);
  Zip::Write32(record + Zip::kDirectoryLocalOffset, uint32_t(localOffset));
  m_directory.append(reinterpret_cast<const char*>(record), sizeof record);
  m_directory.append(name);
  ++m_members;
  return true;
}

bool ZipWriter::Finish()
{
  if (!m_error.empty())
    return false;
  const uint64_t directoryOffset = m_offset;
  if (directoryOffset + m_directory.size() + Zip::kEndSize > kZip32Limit)
    return Fail("the pack would pass 4 GiB in its central directory");
  unsigned char end[Zip::kEndSize] = {};
  Zip::Write32(end, Zip::kEndSignature);
  Zip::Write16(end + Zip::kEndRecordsOnDisk, uint16_t(m_members));
  Zip::Write16(end + Zip::kEndRecordsTotal, uint16_t(m_members));
  Zip::Write32(end + Zip::kEndDirectorySize, uint32_t(m_directory.size()));
  Zip::Write32(end + Zip::kEndDirectoryOffset, uint32_t(directoryOffset));
  if (!Put(m_directory.data(), m_directory.size()) || !Put(end, sizeof end))
    return false;
  m_file->Close();
  return true;
}

bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& pack, PackMethod method,
                std::string* error, size_t* members)
{
  namespace fs = std::filesystem;
  std::string ignored;
  std::string& reason = error ? *error : ignored;
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    reason = folder.string() + " is not a folder";
    return false;
  }
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
    if (it->is_regular_file(code))
      names.push_back(it->path().lexically_relative(folder).generic_string());
  if (code) {
    reason = "cannot list " + folder.string() + ": " + code.message();
    return false;
  }
  std::sort(names.begin(), names.end());

  const fs::path partial = pack.string() + ".partial";
  {
    ZipWriter writer(partial);
    for (const std::string& name : names) {
      const fs::path file = folder / name;
      struct stat facts;
      Strong<CMemoryMappedFile> content = MakeStrong<CMemoryMappedFile>(file, false);
      if (!content->CanRead() || ::stat(file.c_str(), &facts) != 0) {
        reason = "cannot read " + file.string();
        fs::remove(partial, code);
        return false;
      }
      if (!writer.AddMember(name, content->GetBuffer(), content->GetSize(), ToDosTimeStamp(facts.st_mtime),
                            facts.st_mode, method))
        break;
    }
    if (!writer.Finish()) {
      reason = pack.string() + ": " + writer.GetError();
      fs::remove(partial, code);
      return false;
    }
  }
  fs::rename(partial, pack, code);
  if (code) {
    reason = "cannot rename " + partial.string() + " to " + pack.string() + ": " + code.message();
    fs::remove(partial, code);
    return false;
  }
  if (members)
    *members = names.size();
  return true;
}

}  // namespace NVFS
