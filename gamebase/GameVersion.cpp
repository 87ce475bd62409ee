#include "gamebase/GameVersion.h"

#include "basic/Report.h"
#include "gamebase/CRCChecker.h"
#include "gamebase/GameVersionFormats.h"
#include "gamebase/detail/FieldReader.h"
#include "io/FileStream.h"
#include "io/ZipReaders.h"

#include <filesystem>
#include <system_error>

namespace Game {
namespace {

bool FolderExists(const std::string& path)
{
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The loader's mask test: the flags are a signed byte widened to 32 bits.
bool PassesMask(uint8_t flags, uint32_t mask)
{
  return (uint32_t(int32_t(int8_t(flags))) & mask) == mask;
}

}  // namespace

int32_t GameVersionBase::Check(std::string& path, bool markedOnly)
{
  Strong<ICRCChecker> checker = CreateCRCChecker(Format(), kCheckerBufferSize);
  const bool skipUnmarked = markedOnly && Format() == 5;
  for (const Strong<GameFolder>& folder : m_folders) {
    const std::string folderPath = m_root + folder->m_name;
    if (!FolderExists(folderPath)) {
      path = folder->m_name;
      return FolderMissing;
    }
    for (const Strong<Content>& record : folder->m_contents) {
      if (skipUnmarked && !(record->m_flags & Content::kMarked))
        continue;
      const int32_t code = checker->CheckFile(folderPath, *record);
      if (code != CheckOk) {
        path = folderPath + record->m_name;
        return code;
      }
    }
  }
  return CheckOk;
}

bool GameVersionBase::ParseFolderList(detail::FieldReader& reader)
{
  uint32_t folderCount = 0;
  if (!reader.ReadU32(folderCount))
    return false;
  for (uint32_t i = 0; i < folderCount; ++i) {
    Strong<GameFolder> folder = MakeStrong<GameFolder>();
    uint32_t fileCount = 0;
    if (!reader.Skip(4) || !ReadName(reader, folder->m_name) || !reader.ReadU32(fileCount))
      return false;
    if (fileCount == 0)
      return reader.FailFormat();
    for (uint32_t j = 0; j < fileCount; ++j) {
      std::string name;
      if (!ReadName(reader, name))
        return false;
      Strong<Content> record = ReadRecordFields(reader, std::move(name));
      if (!record)
        return false;
      if (PassesMask(record->m_flags, m_mask)) {
        folder->m_contents.push_back(std::move(record));
        ++m_fileCount;
      }
    }
    m_folders.push_back(std::move(folder));
  }
  return true;
}

bool GameVersionBase::ParseCompressedFolderList(const Strong<CDataStream>& data, size_t start, size_t length)
{
  Strong<ZipReader> inflater = MakeStrong<ZipReader>(MakeStrong<ZipMemoryStream>(data), start, length,
                                                     ZipReader::Format::kZlib);
  detail::FieldReader reader(*inflater);
  return ParseFolderList(reader);
}

Strong<IGameVersion> LoadGameVersion(int32_t format, const std::string& root, const std::string& relativePath,
                                     uint32_t mask)
{
  if (format != 4 && format != 5)
    return nullptr;
  CFileStream file(root + relativePath, false);
  if (!file.CanRead()) {
    KR_REPORT("Can't read from stream");
    return nullptr;
  }
  if (format == 5) {
    Strong<GameVersion5> version = MakeStrong<GameVersion5>(root);
    version->SetMask(mask);
    return version->Load(file) ? Strong<IGameVersion>(version) : nullptr;
  }
  Strong<GameVersion4> version = MakeStrong<GameVersion4>(root);
  version->SetMask(mask);
  return version->Load(file) ? Strong<IGameVersion>(version) : nullptr;
}

}  // namespace Game
