#include "gamebase/GameVersionWriter.h"

#include "gamebase/QuickHash.h"
#include "io/FileReaders.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include <zlib.h>

namespace Game {
namespace {

class Writer {
public:
  void U32(uint32_t value)
  {
    for (int shift = 0; shift < 32; shift += 8)
      m_bytes.push_back(uint8_t(value >> shift));
  }
  void U8(uint8_t value) { m_bytes.push_back(value); }
  void Bytes(const void* data, size_t length)
  {
    const auto* begin = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), begin, begin + length);
  }
  void Blob(const void* data, size_t length)
  {
    U32(uint32_t(length));
    Bytes(data, length);
  }
  void String(const std::string& text) { Blob(text.data(), text.size()); }

  std::vector<uint8_t>& Result() { return m_bytes; }

private:
  std::vector<uint8_t> m_bytes;
};

// The file a record describes; null when it cannot be read or its size does not fit the formats' 32 bits.
Strong<FileSource> OpenDescribed(const std::string& path)
{
  Strong<FileSource> file = FileSource::OpenFile(path, false);
  return file && file->SizeWhenOpened() <= UINT32_MAX ? file : nullptr;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data)
{
  uLongf length = compressBound(uLong(data.size()));
  std::vector<uint8_t> compressed(length);
  if (compress2(compressed.data(), &length, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  compressed.resize(length);
  return compressed;
}

template <class WriteRecord>
std::vector<uint8_t> FolderList(const std::vector<Strong<GameFolder>>& folders, WriteRecord writeRecord)
{
  Writer list;
  list.U32(uint32_t(folders.size()));
  for (const Strong<GameFolder>& folder : folders) {
    list.U32(0);  // a field that readers skip
    list.String(folder->m_name);
    list.U32(uint32_t(folder->m_contents.size()));
    for (const Strong<Content>& record : folder->m_contents) {
      list.String(record->m_name);
      list.U32(record->m_size);
      writeRecord(list, *record);
      list.U8(record->m_flags);
    }
  }
  return Compress(list.Result());
}

}  // namespace

std::vector<uint8_t> MakePayload5(const std::string& version, const std::vector<Strong<GameFolder>>& folders)
{
  std::vector<uint8_t> content = FolderList(folders, [](Writer& out, const Content& record) {
    const Content5* record5 = dynamic_cast<const Content5*>(&record);
    const Content5 empty;
    const Content5& fields = record5 ? *record5 : empty;
    out.Bytes(fields.m_fullHash.data(), fields.m_fullHash.size());
    out.Bytes(fields.m_quickHash.data(), fields.m_quickHash.size());
  });
  Writer payload;
  payload.Bytes("ver5", 4);
  payload.String(version);
  payload.Blob(content.data(), content.size());
  return std::move(payload.Result());
}

std::vector<uint8_t> MakeContainer5(const std::vector<uint8_t>& payload, const std::vector<uint8_t>& signature)
{
  Writer file;
  file.Blob(payload.data(), payload.size());
  file.Blob(signature.data(), signature.size());
  return std::move(file.Result());
}

bool MakeGameVersion5(const std::string& version, const std::vector<Strong<GameFolder>>& folders,
                      Crypto::IRsaSign& key, std::vector<uint8_t>& file)
{
  std::vector<uint8_t> payload = MakePayload5(version, folders);
  std::vector<uint8_t> signature;
  if (!key.Sign(payload, signature))
    return false;
  file = MakeContainer5(payload, signature);
  return true;
}

std::vector<uint8_t> MakeGameVersion4(const std::string& version, const std::vector<Strong<GameFolder>>& folders)
{
  std::vector<uint8_t> content = FolderList(folders, [](Writer& out, const Content& record) {
    const Content4* record4 = dynamic_cast<const Content4*>(&record);
    out.U32(record4 ? record4->m_crc : 0);
  });
  Writer payload;
  payload.Bytes("ver4", 4);
  payload.String(version);
  payload.Blob(content.data(), content.size());
  const std::vector<uint8_t>& payloadBytes = payload.Result();

  Writer file;
  file.U32(uint32_t(crc32(crc32(0, nullptr, 0), payloadBytes.data(), uInt(payloadBytes.size()))));
  file.Bytes(payloadBytes.data(), payloadBytes.size());
  file.U32(0);  // no catalog hash: its length is 0
  return std::move(file.Result());
}

Strong<Content5> DescribeFile5(const std::string& path, const std::string& name)
{
  Strong<FileSource> file = OpenDescribed(path);
  if (!file)
    return nullptr;
  Strong<Content5> record = MakeStrong<Content5>();
  record->m_name = name;
  const uint64_t size = file->SizeWhenOpened();
  record->m_size = uint32_t(size);
  const QuickHash quick = ComputeQuickHash(file, size, true);
  record->m_quickHash = quick.m_digest;
  record->m_fullHash = quick.m_isFullMd5 ? quick.m_digest : FullMd5(file);
  return record;
}

Strong<Content4> DescribeFile4(const std::string& path, const std::string& name)
{
  Strong<FileSource> file = OpenDescribed(path);
  if (!file)
    return nullptr;
  Strong<Content4> record = MakeStrong<Content4>();
  record->m_name = name;
  record->m_size = uint32_t(file->SizeWhenOpened());
  uLong crc = crc32(0, nullptr, 0);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[1 << 20]);
  uint64_t offset = 0;
  for (;;) {
    const size_t count = file->ReadAt(offset, buffer.get(), 1 << 20);
    crc = crc32(crc, buffer.get(), uInt(count));
    offset += count;
    if (count < (1u << 20))
      break;
  }
  record->m_crc = uint32_t(crc);
  return record;
}

bool DescribeTree(const std::string& root, int32_t format, const PathFilter& include,
                  std::vector<Strong<GameFolder>>& folders, std::string& error)
{
  namespace fs = std::filesystem;
  // Folder name -> file names, both sorted by their bytes.
  std::map<std::string, std::map<std::string, std::string>> tree;
  std::error_code code;
  for (fs::recursive_directory_iterator it(root, code), end; !code && it != end; it.increment(code)) {
    if (!it->is_regular_file(code))
      continue;
    const std::string relative = it->path().lexically_relative(root).generic_string();
    if (include && !include(relative))
      continue;
    const size_t slash = relative.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
    tree[folder][relative.substr(folder.size())] = it->path().string();
  }
  if (code) {
    error = "cannot list '" + root + "': " + code.message();
    return false;
  }
  folders.clear();
  for (const auto& [folderName, files] : tree) {
    Strong<GameFolder> folder = MakeStrong<GameFolder>();
    folder->m_name = folderName;
    for (const auto& [fileName, path] : files) {
      Strong<Content> record;
      if (format == 4)
        record = DescribeFile4(path, fileName);
      else
        record = DescribeFile5(path, fileName);
      if (!record) {
        error = "cannot read '" + path + "' (or it is 4 GiB or larger)";
        return false;
      }
      folder->m_contents.push_back(std::move(record));
    }
    folders.push_back(std::move(folder));
  }
  return true;
}

}  // namespace Game
