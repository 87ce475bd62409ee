#include "launcher/app/PathJoin.h"

#include <algorithm>
#include <cstddef>

std::string JoinPath(std::string_view left, std::string_view right)
{
  if (right.starts_with("//:"))
    right.remove_prefix(3);
  std::string result(left);
  if (!result.empty() && result.back() != '/' && result.back() != ':')
    result += '/';
  size_t start = result.size();
  result += right;
  std::replace(result.begin() + std::ptrdiff_t(start), result.end(), '\\', '/');
  return result;
}
