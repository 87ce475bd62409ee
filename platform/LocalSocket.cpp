#include "platform/LocalSocket.h"

#include "basic/Report.h"
#include "platform/InvokingUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

std::string PrivateRuntimeFolder()
{
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return runtime;
  // A launcher elevated on behalf of a player meets the player's PlayDock in the player's folder.
  const uid_t user = WorkingUserId();
  const std::string folder = "/tmp/kestrel-" + std::to_string(user);
  if (mkdir(folder.c_str(), 0700) == 0) {
    if (const std::optional<UserIdentity> invoker = InvokingUser())
      (void)!lchown(folder.c_str(), invoker->m_uid, invoker->m_gid);  // checked below with the rest
  } else if (errno != EEXIST) {
    KR_REPORT("Can't make the private folder %s: %s", folder.c_str(), std::strerror(errno));
    return {};
  }
  // Whoever made it first may not be us: a folder another user can enter, or a link, is not private.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
      (info.st_mode & 07777) != 0700) {
    KR_REPORT("%s is not a folder of this user's alone (mode 0700): not used; remove it", folder.c_str());
    return {};
  }
  return folder;
}

namespace {

// The address of a socket file; false when the path does not fit.
bool FileAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// The file of the lock `name` in the private runtime folder; empty without one.
std::string LockFile(const std::string& name)
{
  const std::string folder = PrivateRuntimeFolder();
  if (folder.empty() || name.empty())
    return {};
  std::string file = name;
  for (char& c : file)
    if (c == '/')
      c = '_';
  return folder + "/" + file + ".lock";
}

flock WholeFileWriteLock()
{
  flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

IO::UniqueFd NewSeqPacketSocket()
{
  return IO::UniqueFd(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

}  // namespace

IO::UniqueFd ConnectSeqPacket(const std::string& path)
{
  sockaddr_un address;
  socklen_t length;
  if (!FileAddress(path, address, length))
    return {};
  IO::UniqueFd fd = NewSeqPacketSocket();
  // A local connect completes at once or fails at once; EAGAIN means the listener's backlog is full.
  if (!fd || connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
    return {};
  return fd;
}

IO::UniqueFd ListenSeqPacket(const std::string& path)
{
  sockaddr_un address;
  socklen_t length;
  if (!FileAddress(path, address, length))
    return {};
  IO::UniqueFd fd = NewSeqPacketSocket();
  unlink(path.c_str());
  if (!fd || bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd.Get(), 8) != 0)
    return {};
  return fd;
}

std::optional<ucred> PeerCredentials(int socket)
{
  ucred peer = {};
  socklen_t size = sizeof peer;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
    return std::nullopt;
  return peer;
}

std::unique_ptr<NamedLock> NamedLock::Take(const std::string& name)
{
  const std::string path = LockFile(name);
  if (path.empty())
    return nullptr;
  IO::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  flock lock = WholeFileWriteLock();
  if (!fd || fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0)
    return nullptr;
  return std::unique_ptr<NamedLock>(new NamedLock(std::move(fd)));
}

bool IsNamedLockHeld(const std::string& name)
{
  const std::string path = LockFile(name);
  if (path.empty())
    return false;
  IO::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd)
    return false;
  // Asks whether the lock could be taken, without taking it: a probe never keeps a starting holder out.
  flock lock = WholeFileWriteLock();
  return fcntl(fd.Get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

}  // namespace Platform
