#pragma once
// A file descriptor owned by one scope: closed when the owner goes, movable, never copied.
//
// Thread: any; the owner decides who uses the descriptor.

#include <unistd.h>

#include <utility>

namespace IO {

class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int descriptor) : m_descriptor(descriptor) {}
  UniqueFd(UniqueFd&& other) noexcept : m_descriptor(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept
  {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return m_descriptor; }
  bool IsValid() const { return m_descriptor >= 0; }
  explicit operator bool() const { return IsValid(); }

  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(m_descriptor, -1); }

  void Reset(int descriptor = -1)
  {
    if (m_descriptor >= 0)
      ::close(m_descriptor);
    m_descriptor = descriptor;
  }

  // Closes now and reports whether the kernel accepted the close (a late write error shows here).
  bool Close()
  {
    const int descriptor = Release();
    return descriptor < 0 || ::close(descriptor) == 0;
  }

private:
  int m_descriptor = -1;
};

}  // namespace IO
