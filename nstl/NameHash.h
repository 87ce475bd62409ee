#pragma once
// Hashes of names for the hash map: h = 0, then h = c + 5 * h for each byte c taken as signed 8-bit, in
// unsigned 32-bit arithmetic. NameHash compares names exactly; PathHash/PathEqual treat a path's letter
// case (ASCII) and backslash versus slash as equal.
//
// Pure functions: any thread.

#include <cstdint>
#include <string_view>

namespace NStl {

namespace Detail {
inline uint32_t HashStep(uint32_t hash, char byte)
{
  return uint32_t(int32_t(static_cast<signed char>(byte))) + 5 * hash;
}
inline char FoldPathChar(char c)
{
  if (c == '\\')
    return '/';
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
}  // namespace Detail

struct NameHash {
  using is_transparent = void;
  uint32_t operator()(std::string_view name) const noexcept
  {
    uint32_t hash = 0;
    for (char c : name)
      hash = Detail::HashStep(hash, c);
    return hash;
  }
};

struct PathHash {
  using is_transparent = void;
  uint32_t operator()(std::string_view path) const noexcept
  {
    uint32_t hash = 0;
    for (char c : path)
      hash = Detail::HashStep(hash, Detail::FoldPathChar(c));
    return hash;
  }
};

struct PathEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept
  {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (Detail::FoldPathChar(a[i]) != Detail::FoldPathChar(b[i]))
        return false;
    return true;
  }
};

}  // namespace NStl
