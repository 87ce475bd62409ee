#pragma once
// The game's start status: a POSIX shared memory object that the game writes its 32-bit status into (the
// first four bytes, native byte order). The launcher makes the object, empty, right before the start under a
// name nobody could know in advance, and removes it once read; the game opens it by that name and writes.
// /dev/shm is shared by everybody on the machine: an object that already exists under a name is never taken
// for ours (the launcher creates exclusively), and one owned by another user is never trusted.
//
// Any thread.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace Platform {

struct SharedStatus {
  enum class Kind {
    Missing,  // no object of that name, or nothing written into it yet
    Read,     // m_value holds the status
    Failed,   // it exists but cannot be read: too small, not the owner's, not mappable
  };
  Kind m_kind = Kind::Missing;
  int32_t m_value = 0;
};

// Names are shared memory names: one leading slash, no other.

// Creates an empty object named `prefix` + "." + 16 random lower-case hexadecimal digits (the system's random
// source), mode 0600, belonging to `owner` (this process's user, or, for root, the user it starts the game
// for). Only a name that did not exist is used. The name; empty when no object could be created.
std::string CreateUniqueSharedStatus(const std::string& prefix, uid_t owner);
// The status in the object, trusted only when it belongs to `owner`.
SharedStatus ReadSharedStatus(const std::string& name, uid_t owner);
// Removes the object; true when it is gone (also when there was none).
bool RemoveSharedStatus(const std::string& name);
// Opens (creating when needed) the object and writes `value`, as the game does; used by tools and tests that
// stand in for the game. False on failure.
bool WriteSharedStatus(const std::string& name, int32_t value);

}  // namespace Platform
