#pragma once
// Version strings as the patch server and the game version file write them: dot-separated integers.
//
// Pure functions: any thread.

#include <string_view>

// -1 when `a` is lower than `b`, 0 when equal, 1 when higher. Each dot-separated piece counts as the signed
// integer it begins with (blanks before it and a sign allowed); a missing component counts as 0, so "1.2"
// equals "1.2.0" and "1.10" is above "1.9". A version with a piece that begins with no number ("1.x", "",
// "1..2") has no components at all and compares like "0".
int CompareVersions(std::string_view a, std::string_view b);
