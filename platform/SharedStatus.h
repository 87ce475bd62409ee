#pragma once
// The game's start status: a POSIX shared memory object that the game creates and writes its 32-bit
// status into (the first four bytes, native byte order). The launcher only reads it, removes it before a
// start so that an earlier run's status is never taken for the new one, and removes it once read.
// An object owned by another user is never trusted: /dev/shm is shared by everybody on the machine.
//
// Any thread.

#include <cstdint>
#include <string>

namespace Platform {

struct SharedStatus {
  enum class Kind {
    Missing,  // no object of that name (yet)
    Read,     // m_value holds the status
    Failed,   // it exists but cannot be read: too small, not ours, not mappable
  };
  Kind m_kind = Kind::Missing;
  int32_t m_value = 0;
};

// `name` is a shared memory name: one leading slash, no other.
SharedStatus ReadSharedStatus(const std::string& name);
// Removes the object; true when it is gone (also when there was none).
bool RemoveSharedStatus(const std::string& name);
// Creates (or replaces) the object with `value`, as the game does; used by tools and tests that stand in
// for the game. False on failure.
bool WriteSharedStatus(const std::string& name, int32_t value);

}  // namespace Platform
