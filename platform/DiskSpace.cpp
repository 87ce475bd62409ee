/*
 * Turns one statvfs answer into a byte count.
 */
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

namespace Platform {

std::optional<uint64_t> AvailableDiskSpace(const std::filesystem::path& path)
{
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0)
    return std::nullopt;
  // Blocks count in f_frsize units: 1000 of 4096 bytes give 4096000.
  return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

}  // namespace Platform
