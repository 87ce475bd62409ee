#pragma once
// Unix domain sockets that stand for named pipes in message mode (SOCK_SEQPACKET: each send is one record,
// each receive returns one record), and named locks that stand for named mutexes: an abstract socket name
// bound by the holder, which vanishes with the holder's process, so a crashed holder never leaves it behind.
//
// Any thread. Every descriptor is close-on-exec.

#include "io/UniqueFd.h"

#include <memory>
#include <string>

namespace Platform {

// A connection to the socket at `path`, non-blocking; invalid when nobody listens there.
IO::UniqueFd ConnectSeqPacket(const std::string& path);
// A listening socket at `path` (an old socket file there is replaced), non-blocking; invalid on failure.
IO::UniqueFd ListenSeqPacket(const std::string& path);

// A named lock held by this process while the object lives.
class NamedLock {
public:
  // Takes `name`; empty when another process holds it.
  static std::unique_ptr<NamedLock> Take(const std::string& name);
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

private:
  explicit NamedLock(IO::UniqueFd socket) : m_socket(std::move(socket)) {}
  IO::UniqueFd m_socket;
};

// True when some process holds the lock `name`.
bool IsNamedLockHeld(const std::string& name);

}  // namespace Platform
