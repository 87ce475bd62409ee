#include "gamebase/GameVersion.h"

#include "basic/Report.h"
#include "gamebase/CRCChecker.h"
#include "gamebase/GameVersionFormats.h"
#include "gamebase/detail/FieldReader.h"
#include "io/FileStream.h"
#include "io/ZipReaders.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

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
  // The result is the walk's in file order: the first failing record, unless a missing folder comes first.
  // The records are checked on all cores; a record after a failure already found is not checked.
  size_t missingFolder = m_folders.size();
  std::vector<std::string> folderPaths;
  for (size_t i = 0; i < m_folders.size() && missingFolder == m_folders.size(); ++i) {
    folderPaths.push_back(m_root + m_folders[i]->m_name);
    if (!FolderExists(folderPaths.back()))
      missingFolder = i;
  }
  const bool skipUnmarked = markedOnly && Format() == 5;
  struct Item {
    const std::string* m_folderPath;
    const Content* m_record;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < missingFolder; ++i)
    for (const Strong<Content>& record : m_folders[i]->m_contents)
      if (!skipUnmarked || (record->m_flags & Content::kMarked))
        items.push_back({&folderPaths[i], record.Get()});

  std::mutex failureMutex;
  std::atomic<size_t> firstFailure = items.size();
  int32_t failureCode = CheckOk;
  // A format-5 checker could be shared; a format-4 one reads through one buffer, so each worker has its own.
  tbb::enumerable_thread_specific<Strong<ICRCChecker>> checkers(
      [this] { return CreateCRCChecker(Format(), kCheckerBufferSize); });
  tbb::parallel_for(tbb::blocked_range<size_t>(0, items.size()), [&](const tbb::blocked_range<size_t>& range) {
    for (size_t i = range.begin(); i != range.end() && i < firstFailure; ++i) {
      const int32_t code = checkers.local()->CheckFile(*items[i].m_folderPath, *items[i].m_record);
      if (code == CheckOk)
        continue;
      std::lock_guard lock(failureMutex);
      if (i < firstFailure) {
        firstFailure = i;
        failureCode = code;
      }
    }
  });

  if (firstFailure < items.size()) {
    path = *items[firstFailure].m_folderPath + items[firstFailure].m_record->m_name;
    return failureCode;
  }
  if (missingFolder < m_folders.size()) {
    path = m_folders[missingFolder]->m_name;
    return FolderMissing;
  }
  return CheckOk;
}

bool GameVersionBase::ParseFolderList(Detail::FieldReader& reader)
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
  Detail::FieldReader reader(*inflater);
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
