#pragma once
// Name rules of the virtual file system: making a name relative to the root, separators, letter case,
// masks and folder prefixes.
//
// Pure functions: any thread.

#include <string>
#include <string_view>

namespace NVFS {

struct RelativeName {
  std::string name;  // with slashes only
  bool relative = false;
};

// Relative names go through the index; other names are served straight from disk.
// - With an empty root the name is not relative.
// - A name that begins with the root (letter case ignored) is relative: the rest after the root.
// - A name with a drive letter, ':' and a separator is not relative.
// - Any other name is relative, one leading separator dropped.
// Backslashes become slashes in every case.
RelativeName MakeRelativePath(std::string_view root, std::string_view name);

std::string ToSlashes(std::string_view name);
std::string ToBackslashes(std::string_view name);
// ASCII letters lower-cased, other bytes kept.
std::string ToLowerAscii(std::string_view text);

// Equal when they differ only in ASCII letter case and backslash versus slash.
bool SamePath(std::string_view a, std::string_view b);
// Orders names as SamePath compares them (so "A/b" and "a\B" sit together).
struct PathLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// Wildcards of a folder listing: '*' matches any run of characters, '?' one character; letter case is
// ignored; "*.*" matches every name, with or without a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

// True when `path` lies in `folder` (an empty folder is the root): directly in it, or anywhere below it
// when `recursive`. The folder must end at a separator of the path; case and separators as in SamePath.
bool IsInFolder(std::string_view path, std::string_view folder, bool recursive);

// True when a relative name has a ".." component, which would lead outside the root folder.
bool LeavesRoot(std::string_view relativeName);

}  // namespace NVFS
