#include "platform/SharedStatus.h"

#include "io/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

// Names tried before giving up: a clash of 64 random bits means somebody is filling /dev/shm.
constexpr int kNameAttempts = 4;

std::string RandomHexPart()
{
  uint8_t bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
    return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace

std::string CreateUniqueSharedStatus(const std::string& prefix, uid_t owner)
{
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string part = RandomHexPart();
    if (part.empty())
      return {};
    const std::string name = prefix + "." + part;
    IO::UniqueFd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST)
        continue;
      return {};
    }
    if (owner != geteuid() && fchown(fd.Get(), owner, gid_t(-1)) != 0) {
      shm_unlink(name.c_str());
      return {};
    }
    return name;
  }
  return {};
}

SharedStatus ReadSharedStatus(const std::string& name, uid_t owner)
{
  IO::UniqueFd fd(shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd)
    return {errno == ENOENT ? SharedStatus::Kind::Missing : SharedStatus::Kind::Failed, 0};
  struct stat info {};
  if (fstat(fd.Get(), &info) != 0 || info.st_uid != owner)
    return {SharedStatus::Kind::Failed, 0};
  if (info.st_size == 0)
    return {SharedStatus::Kind::Missing, 0};
  if (info.st_size < off_t(sizeof(int32_t)))
    return {SharedStatus::Kind::Failed, 0};
  void* view = mmap(nullptr, sizeof(int32_t), PROT_READ, MAP_SHARED, fd.Get(), 0);
  if (view == MAP_FAILED)
    return {SharedStatus::Kind::Failed, 0};
  int32_t value = 0;
  std::memcpy(&value, view, sizeof value);
  munmap(view, sizeof(int32_t));
  return {SharedStatus::Kind::Read, value};
}

bool RemoveSharedStatus(const std::string& name)
{
  return shm_unlink(name.c_str()) == 0 || errno == ENOENT;
}

bool WriteSharedStatus(const std::string& name, int32_t value)
{
  IO::UniqueFd fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd || ftruncate(fd.Get(), sizeof value) != 0)
    return false;
  void* view = mmap(nullptr, sizeof value, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (view == MAP_FAILED)
    return false;
  std::memcpy(view, &value, sizeof value);
  munmap(view, sizeof value);
  return true;
}

}  // namespace Platform
