/*
 * Checks and joins names purely as text, without looking at the file system.
 */
#include "patch/PatchNames.h"

namespace Patch {

bool IsSafeRelativeName(std::string_view name)
{
  if (name.empty() || name.front() == '/')
    return false;
  if (name.back() == '/')
    name.remove_suffix(1);
  // The cast lets UTF-8 bytes from 0x80 up pass where char is signed.
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return false;
  }
  size_t start = 0;
  // `<=` also visits an empty last component: "a//" has become "a/" here and is refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos)
      end = name.size();
    const std::string_view component = name.substr(start, end - start);
    if (component.empty() || component == "." || component == "..")
      return false;
    start = end + 1;
  }
  return true;
}

std::string UnderRoot(const std::string& root, std::string_view name)
{
  std::string path = root;
  if (!path.empty() && path.back() != '/')
    path += '/';
  path += name;
  return path;
}

}  // namespace Patch
