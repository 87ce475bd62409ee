#include "net/VersionCompare.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The integer a piece begins with, read as scanf's "%d" would (leading blanks, one sign); values beyond
// 32 bits are held at the nearest limit rather than wrapped.
std::optional<int64_t> LeadingNumber(std::string_view piece)
{
  size_t at = 0;
  while (at < piece.size() && std::isspace(static_cast<unsigned char>(piece[at])))
    ++at;
  bool negative = false;
  if (at < piece.size() && (piece[at] == '+' || piece[at] == '-')) {
    negative = piece[at] == '-';
    ++at;
  }
  const size_t digits = at;
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; at < piece.size() && std::isdigit(static_cast<unsigned char>(piece[at])); ++at) {
    if (value < kLimit)
      value = value * 10 + (piece[at] - '0');
  }
  if (at == digits)
    return std::nullopt;
  if (value > kLimit)
    value = kLimit;
  value = negative ? -value : value;
  if (value > std::numeric_limits<int32_t>::max())
    value = std::numeric_limits<int32_t>::max();
  return value;
}

std::vector<int64_t> Components(std::string_view version)
{
  std::vector<int64_t> components;
  for (;;) {
    const size_t dot = version.find('.');
    std::optional<int64_t> number = LeadingNumber(version.substr(0, dot));
    if (!number)
      return {};
    components.push_back(*number);
    if (dot == std::string_view::npos)
      return components;
    version.remove_prefix(dot + 1);
  }
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b)
{
  const std::vector<int64_t> left = Components(a);
  const std::vector<int64_t> right = Components(b);
  for (size_t i = 0; i < left.size() || i < right.size(); ++i) {
    const int64_t x = i < left.size() ? left[i] : 0;
    const int64_t y = i < right.size() ? right[i] : 0;
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}
