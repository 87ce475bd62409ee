#pragma once
// Unix domain sockets that stand for named pipes in message mode (SOCK_SEQPACKET: each send is one record,
// each receive returns one record), and named locks that stand for named mutexes.
//
// Both live in the user's private runtime folder, which no other user can enter, so that nobody else can
// take a name first or listen in. A named lock is an open file description lock (F_OFD_SETLK) on a file
// there: the kernel drops it with the holder's process, so a crashed holder never leaves it behind, and
// others find it without taking it (F_OFD_GETLK).
//
// Any thread. Every descriptor is close-on-exec.

#include "io/UniqueFd.h"

#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>

namespace Platform {

// $XDG_RUNTIME_DIR when set; otherwise /tmp/kestrel-<uid>/ (su sessions and containers often have no
// runtime folder), made with mode 0700 when missing. That folder is used only when it is a real folder (not a
// link) of this user with mode 0700; empty, with a log line saying why, when it is not. The user is the one
// this process works for (platform/InvokingUser.h): an elevated launcher uses the player's folder.
std::string PrivateRuntimeFolder();

// A connection to the socket at `path`, non-blocking; invalid when nobody listens there.
IO::UniqueFd ConnectSeqPacket(const std::string& path);
// A listening socket at `path` (an old socket file there is replaced), non-blocking; invalid on failure.
IO::UniqueFd ListenSeqPacket(const std::string& path);

// Who is at the other end of a connected Unix socket (for a connecting side: who listens), as the kernel
// recorded it when the connection was made; none when it cannot be told.
std::optional<ucred> PeerCredentials(int socket);

// A named lock held by this process while the object lives.
class NamedLock {
public:
  // Takes `name` (a file name: '/' stands for '_'); empty when another process holds it or there is no
  // private runtime folder.
  static std::unique_ptr<NamedLock> Take(const std::string& name);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

private:
  explicit NamedLock(IO::UniqueFd socket) : m_socket(std::move(socket)) {}
  IO::UniqueFd m_socket;
};

// True when some process of this user holds the lock `name`.
bool IsNamedLockHeld(const std::string& name);

}  // namespace Platform
