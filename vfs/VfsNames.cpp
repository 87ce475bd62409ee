#include "vfs/VfsNames.h"

#include <algorithm>

namespace NVFS {
namespace {

char Fold(char c)
{
  if (c == '\\')
    return '/';
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

bool StartsWithPath(std::string_view text, std::string_view prefix)
{
  return text.size() >= prefix.size() && SamePath(text.substr(0, prefix.size()), prefix);
}

bool HasDriveLetter(std::string_view name)
{
  const char c = name.size() >= 3 ? name[0] : 0;
  return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && name[1] == ':' && IsSeparator(name[2]);
}

}  // namespace

RelativeName MakeRelativePath(std::string_view root, std::string_view name)
{
  if (root.empty())
    return {ToSlashes(name), false};
  if (StartsWithPath(name, root))
    return {ToSlashes(name.substr(root.size())), true};
  if (HasDriveLetter(name))
    return {ToSlashes(name), false};
  if (!name.empty() && IsSeparator(name[0]))
    name.remove_prefix(1);
  return {ToSlashes(name), true};
}

std::string ToSlashes(std::string_view name)
{
  std::string result(name);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string ToBackslashes(std::string_view name)
{
  std::string result(name);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

std::string ToLowerAscii(std::string_view text)
{
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return result;
}

bool SamePath(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

bool PathLess::operator()(std::string_view a, std::string_view b) const
{
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
  });
}

bool MatchesMask(std::string_view name, std::string_view mask)
{
  if (mask == "*.*" || mask == "*")
    return true;
  // Greedy matching that backtracks only to the last '*': linear in practice, never exponential.
  size_t n = 0, m = 0;
  size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Fold(mask[m]) == Fold(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*')
    ++m;
  return m == mask.size();
}

bool IsInFolder(std::string_view path, std::string_view folder, bool recursive)
{
  while (!folder.empty() && IsSeparator(folder.back()))
    folder.remove_suffix(1);
  std::string_view rest = path;
  if (!folder.empty()) {
    if (path.size() <= folder.size() || !StartsWithPath(path, folder) || !IsSeparator(path[folder.size()]))
      return false;
    rest = path.substr(folder.size() + 1);
  }
  return recursive || std::none_of(rest.begin(), rest.end(), IsSeparator);
}

bool LeavesRoot(std::string_view relativeName)
{
  size_t start = 0;
  while (start <= relativeName.size()) {
    size_t end = start;
    while (end < relativeName.size() && !IsSeparator(relativeName[end]))
      ++end;
    if (relativeName.substr(start, end - start) == "..")
      return true;
    start = end + 1;
  }
  return false;
}

}  // namespace NVFS
