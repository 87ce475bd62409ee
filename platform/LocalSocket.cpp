#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {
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

// The address of an abstract name (a leading zero byte, then the name, no terminator).
bool AbstractAddress(const std::string& name, sockaddr_un& address, socklen_t& length)
{
  address = {};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() + 1 > sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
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

std::unique_ptr<NamedLock> NamedLock::Take(const std::string& name)
{
  sockaddr_un address;
  socklen_t length;
  if (!AbstractAddress(name, address, length))
    return nullptr;
  IO::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // Listening lets others find the holder by connecting, without ever taking the name themselves.
  if (!fd || bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd.Get(), 1) != 0)
    return nullptr;
  return std::unique_ptr<NamedLock>(new NamedLock(std::move(fd)));
}

bool IsNamedLockHeld(const std::string& name)
{
  sockaddr_un address;
  socklen_t length;
  if (!AbstractAddress(name, address, length))
    return false;
  IO::UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!probe)
    return false;
  // A holder listens: the connection is made, or waits in its full backlog. Nobody holds a refused name.
  if (connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0)
    return true;
  return errno == EAGAIN || errno == EINPROGRESS;
}

}  // namespace Platform
