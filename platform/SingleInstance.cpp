#include "platform/SingleInstance.h"

#include "basic/Report.h"
#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kAttempts = 2;
constexpr unsigned kPauseMicroseconds = 500 * 1000;

std::function<void()>& RaiseHandler()
{
  static std::function<void()> handler;
  return handler;
}

// An abstract address: a leading zero byte, then the name (not zero-terminated).
socklen_t MakeAddress(const std::string& name, sockaddr_un* address)
{
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  size_t length = std::min(name.size(), sizeof address->sun_path - 1);
  std::memcpy(address->sun_path + 1, name.data(), length);
  return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// A connection is the request itself; the peer's user must be ours.
gboolean OnConnection(int socket, GIOCondition, gpointer)
{
  int connection = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0)
    return G_SOURCE_CONTINUE;
  const std::optional<ucred> peer = PeerCredentials(connection);
  close(connection);
  if (!peer || peer->uid != geteuid()) {
    KR_REPORT("Raise request from another user (uid %d, process %d) ignored", peer ? int(peer->uid) : -1,
              peer ? int(peer->pid) : -1);
    return G_SOURCE_CONTINUE;
  }
  if (std::function<void()> handler = RaiseHandler())
    handler();
  return G_SOURCE_CONTINUE;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Take(const std::string& name)
{
  sockaddr_un address;
  socklen_t length = MakeAddress(name, &address);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, 8) == 0)
      return std::unique_ptr<InstanceLock>(new InstanceLock(listener));
    if (listener >= 0)
      close(listener);
    usleep(kPauseMicroseconds);
  }
  return nullptr;
}

InstanceLock::InstanceLock(int socket) : m_socket(socket)
{
  m_watch = g_unix_fd_add(m_socket, G_IO_IN, OnConnection, nullptr);
}

InstanceLock::~InstanceLock()
{
  g_source_remove(m_watch);
  close(m_socket);
}

RaiseAnswer AskInstanceToRaise(const std::string& name)
{
  sockaddr_un address;
  socklen_t length = MakeAddress(name, &address);
  RaiseAnswer answer;
  int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0)
    return answer;
  // The connection is the request; the holder sees it only once it accepts, after this side has looked at
  // who listens. Another user's listener learns nothing but that somebody connected.
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    const std::optional<ucred> holder = PeerCredentials(connection);
    answer.m_kind = holder && holder->uid == geteuid() ? RaiseAnswer::Kind::Raised : RaiseAnswer::Kind::OtherUser;
    answer.m_holder = holder ? holder->pid : 0;
    answer.m_holderUser = holder ? holder->uid : uid_t(-1);
  }
  close(connection);
  return answer;
}

bool PublishRaiseHandler(std::function<void()> raise)
{
  if (RaiseHandler())
    return false;
  RaiseHandler() = std::move(raise);
  return true;
}

void WithdrawRaiseHandler()
{
  RaiseHandler() = nullptr;
}

}  // namespace Platform
