#pragma once
// The path join of the launcher's relative paths: "a" + "b" = "a/b"; no separator is added after an empty
// left part or one ending in '/' or ':'; backslashes of the right part become slashes; a leading "//:" of
// the right part is dropped.
//
// Pure; any thread.

#include <string>
#include <string_view>

std::string JoinPath(std::string_view left, std::string_view right);
