#include "vfs/DiskFiles.h"

#include "vfs/VfsNames.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace NVFS {
namespace {

bool FactsOf(int folder, const char* path, DiskFacts* facts, bool* isFolder)
{
  struct statx info;
  if (::statx(folder, path, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return false;
  *isFolder = S_ISDIR(info.stx_mode);
  if (!S_ISREG(info.stx_mode))
    return *isFolder;  // devices, sockets and the like are neither files nor folders
  facts->size = info.stx_size;
  facts->lastWriteTime = ToDosTimeStamp(time_t(info.stx_mtime.tv_sec));
  facts->lastAccessTime = ToDosTimeStamp(time_t(info.stx_atime.tv_sec));
  // File systems without a birth time leave the last write as the earliest time known.
  facts->creationTime = (info.stx_mask & STATX_BTIME) ? ToDosTimeStamp(time_t(info.stx_btime.tv_sec))
                                                       : facts->lastWriteTime;
  facts->readOnly = (info.stx_mode & S_IWUSR) == 0;
  return true;
}

}  // namespace

bool ReadDiskFacts(const std::string& path, DiskFacts* facts)
{
  bool isFolder = false;
  return FactsOf(AT_FDCWD, path.c_str(), facts, &isFolder) && !isFolder;
}

uint32_t ToDosTimeStamp(time_t time)
{
  struct tm local;
  if (!::localtime_r(&time, &local) || local.tm_year < 80 || local.tm_year > 207)
    return 0;
  const uint32_t date = uint32_t(local.tm_year - 80) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
  const uint32_t clock = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
  return date << 16 | clock;
}

std::vector<DiskListEntry> ListFolder(const std::string& folder)
{
  std::vector<DiskListEntry> entries;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!listing)
    return entries;
  while (const dirent* item = ::readdir(listing.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..")
      continue;
    DiskListEntry entry;
    entry.name = name;
    entry.isHidden = name[0] == '.';
    struct stat link;
    entry.isLink = item->d_type == DT_LNK ||
                   (item->d_type == DT_UNKNOWN && ::fstatat(::dirfd(listing.get()), item->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(link.st_mode));
    if (FactsOf(::dirfd(listing.get()), item->d_name, &entry.facts, &entry.isFolder))
      entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DiskListEntry& a, const DiskListEntry& b) { return PathLess()(a.name, b.name); });
  return entries;
}

}  // namespace NVFS
