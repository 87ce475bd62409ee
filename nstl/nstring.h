#pragma once
// nstring: a zero-terminated string in 8-bit (UTF-8) and 16-bit (UTF-16, nstring16) variants. It is the
// standard string with checked indexing: an index outside 0 <= i < length, or a sub-range starting past
// the end, reports "Getting out of bounds" instead of touching memory it does not own.
//
// Memory comes from the general heap, or from a pool when one is attached at construction
// (a std::pmr::memory_resource such as std::pmr::monotonic_buffer_resource); pool memory is never
// returned to the general heap by the string.
//
// One thread at a time, like any standard container.

#include "basic/Report.h"

#include <memory_resource>
#include <string>
#include <string_view>

namespace NStl {

template <class Char>
class basic_nstring : public std::pmr::basic_string<Char> {
  using Base = std::pmr::basic_string<Char>;

public:
  using typename Base::size_type;
  using Base::Base;
  using Base::operator=;
  using Base::npos;

  basic_nstring() = default;
  basic_nstring(const Base& other) : Base(other) {}
  basic_nstring(Base&& other) : Base(std::move(other)) {}
  basic_nstring(std::basic_string_view<Char> text, std::pmr::memory_resource* pool = std::pmr::get_default_resource())
    : Base(text, pool)
  {
  }
  template <class Alloc>
  basic_nstring(const std::basic_string<Char, std::char_traits<Char>, Alloc>& text)
    : basic_nstring(std::basic_string_view<Char>(text))
  {
  }

  Char& operator[](size_type index)
  {
    if (index < this->size())
      return Base::operator[](index);
    KR_REPORT("Getting out of bounds");
    return OutOfBounds();
  }
  const Char& operator[](size_type index) const
  {
    if (index < this->size())
      return Base::operator[](index);
    KR_REPORT("Getting out of bounds");
    return OutOfBounds();
  }

  // A start past the end gives an empty string.
  basic_nstring substr(size_type start = 0, size_type count = npos) const
  {
    if (start > this->size()) {
      KR_REPORT("Getting out of bounds");
      return basic_nstring(this->get_allocator().resource());
    }
    return basic_nstring(std::basic_string_view<Char>(*this).substr(start, count), this->get_allocator().resource());
  }

  std::basic_string<Char> ToStd() const { return std::basic_string<Char>(this->data(), this->size()); }

private:
  // What an out-of-bounds index reads (zero) and where a write through it lands (nowhere that matters).
  static Char& OutOfBounds()
  {
    thread_local Char scratch;
    scratch = Char();
    return scratch;
  }
};

using nstring = basic_nstring<char>;
using nstring16 = basic_nstring<char16_t>;

}  // namespace NStl
