/*
 * Answers two questions about a path from what the kernel reports. The network check takes the
 * path's device number from stat, finds the mount with that number in /proc/self/mountinfo and
 * compares its type with a fixed list; whatever cannot be determined counts as local.
 */
#include "platform/FileSystemChecks.h"

#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Platform {

namespace {

bool IsNetworkType(std::string_view type)
{
  for (std::string_view network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "coda", "ceph", "9p",
                                   "glusterfs", "lustre", "davfs", "fuse.sshfs", "fuse.davfs2",
                                   "fuse.glusterfs", "fuse.rclone", "fuse.s3fs"}) {
    if (type == network)
      return true;
  }
  return false;
}

}  // namespace

bool IsOnNetworkFileSystem(const std::string& path)
{
  struct stat facts;
  if (stat(path.c_str(), &facts) != 0)
    return false;
  // Written the way mountinfo prints it, in decimal: major 8, minor 1 gives "8:1".
  const std::string device = std::to_string(major(facts.st_dev)) + ":" + std::to_string(minor(facts.st_dev));

  // mountinfo: id parent major:minor root mount-point options [optional...] - type source super-options
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor;
    fields >> id >> parent >> majorMinor;
    if (majorMinor != device)
      continue;
    // The number of optional fields varies, so the type is found behind the separator, not by
    // position.
    size_t separator = line.find(" - ");
    if (separator == std::string::npos)
      continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type;
    return IsNetworkType(type);
  }
  return false;
}

bool IsWritableFolder(const std::string& folder)
{
  // Creating entries in a folder takes search permission as well as write; access tests the real
  // user id, not the effective one.
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace Platform
