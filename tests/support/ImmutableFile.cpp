/*
 * Changes a file's immutable flag by reading its inode flags, altering that one bit and writing
 * the set back, so the other flags survive.
 */
#include "tests/support/ImmutableFile.h"

#include "io/UniqueFd.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

bool SetImmutable(const std::string& path, bool immutable)
{
  const IO::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file)
    return false;
  int flags = 0;
  if (::ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) != 0)
    return false;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  return ::ioctl(file.Get(), FS_IOC_SETFLAGS, &flags) == 0;
}
