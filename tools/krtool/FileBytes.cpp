#include "tools/krtool/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace KrTool {
namespace {

bool SystemError(const std::string& path, const char* what, std::string& error)
{
  error = what + (" '" + path + "': ") + std::strerror(errno);
  return false;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor()
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }
  // Closes now so that a failing close (a full disk on a network file system) is seen.
  bool Close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
  int m_fd;
};

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
  bytes.clear();
  // Non-blocking, so that opening a FIFO cannot hang; it is refused below as not a regular file.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0)
    return SystemError(path, "cannot open", error);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0)
    return SystemError(path, "cannot read", error);
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file: '" + path + "'";
    return false;
  }
  bytes.resize(size_t(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return SystemError(path, "cannot read", error);
    if (count == 0)
      break;  // the file shrank while being read
    done += size_t(count);
  }
  bytes.resize(done);
  return true;
}

bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes, mode_t mode, Overwrite overwrite,
                    std::string& error)
{
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite == Overwrite::kRefuse ? O_EXCL : O_TRUNC);
  Descriptor file(::open(path.c_str(), flags, mode));
  if (file.Get() < 0)
    return SystemError(path, "cannot create", error);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t count = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count < 0)
      return SystemError(path, "cannot write", error);
    done += size_t(count);
  }
  if (!file.Close())
    return SystemError(path, "cannot write", error);
  return true;
}

}  // namespace KrTool
