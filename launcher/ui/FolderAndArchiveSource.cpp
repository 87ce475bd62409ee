#include "launcher/ui/FolderAndArchiveSource.h"

#include "basic/Report.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

uint32_t ReadLittle(std::string_view bytes, size_t offset, size_t width)
{
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
  return value;
}

std::string Lower(std::string_view text)
{
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::replace(lower.begin(), lower.end(), '\\', '/');
  return lower;
}

uint32_t DosTimeStamp(time_t time)
{
  tm local = {};
  localtime_r(&time, &local);
  uint32_t date = uint32_t(std::max(local.tm_year - 80, 0) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint32_t clock = uint32_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | clock;
}

// The entry of `folder` whose name equals `name` without regard to case; empty when none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name)
{
  std::string found;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return found;
  std::string wanted = Lower(name);
  while (dirent* entry = readdir(dir)) {
    if (Lower(entry->d_name) == wanted) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

FolderAndArchiveSource::FolderAndArchiveSource(std::string rootFolder, std::string_view archive)
    : m_root(std::move(rootFolder))
{
  IndexArchive(archive);
}

void FolderAndArchiveSource::IndexArchive(std::string_view archive)
{
  constexpr size_t kEndRecord = 22;
  if (archive.size() <= kEndRecord || ReadLittle(archive, archive.size() - kEndRecord, 4) != 0x06054b50) {
    KR_REPORT("can't open resources");
    return;
  }
  size_t end = archive.size() - kEndRecord;
  size_t directorySize = ReadLittle(archive, end + 12, 4);
  size_t offset = ReadLittle(archive, end + 16, 4);
  size_t directoryEnd = std::min(offset + directorySize, end);
  while (offset + 46 <= directoryEnd && ReadLittle(archive, offset, 4) == 0x02014b50) {
    uint32_t method = ReadLittle(archive, offset + 10, 2);
    uint32_t stamp = ReadLittle(archive, offset + 14, 2) << 16 | ReadLittle(archive, offset + 12, 2);
    size_t size = ReadLittle(archive, offset + 24, 4);
    size_t nameLength = ReadLittle(archive, offset + 28, 2);
    size_t extraLength = ReadLittle(archive, offset + 30, 2);
    size_t commentLength = ReadLittle(archive, offset + 32, 2);
    size_t local = ReadLittle(archive, offset + 42, 4);
    std::string_view name = archive.substr(offset + 46, nameLength);
    if (method == 0 && local + 30 <= archive.size() && ReadLittle(archive, local, 4) == 0x04034b50) {
      size_t data = local + 30 + ReadLittle(archive, local + 26, 2) + ReadLittle(archive, local + 28, 2);
      if (size > 0 && data + size <= archive.size())
        m_members[Lower(name)] = Member{archive.substr(data, size), stamp};
    }
    offset += 46 + nameLength + extraLength + commentLength;
  }
}

bool FolderAndArchiveSource::Read(const std::string& relativePath, std::string* bytes)
{
  auto found = m_members.find(Lower(relativePath));
  const Member* member = found == m_members.end() ? nullptr : &found->second;
  if (ReadFromDisk(relativePath, member, bytes))
    return true;
  if (!member)
    return false;
  bytes->assign(member->m_data);
  return true;
}

bool FolderAndArchiveSource::ReadFromDisk(const std::string& relativePath, const Member* member,
                                          std::string* bytes) const
{
  // Walk the path one component at a time, matching each without regard to case.
  std::string path = m_root;
  size_t start = 0;
  while (start <= relativePath.size()) {
    size_t slash = relativePath.find('/', start);
    std::string component = relativePath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string entry = FindEntryIgnoringCase(path, component);
    if (entry.empty())
      return false;
    path += (path.empty() || path.ends_with('/') ? "" : "/") + entry;
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  struct stat facts;
  if (stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size < 1)
    return false;
  if (member && DosTimeStamp(facts.st_mtime) <= member->m_dosTimeStamp)
    return false;
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}
