#pragma once
// Names of game files as patches, journals and version files carry them: relative to the game root,
// '/'-separated. The patch tool must never write outside the game root, so a name is only used when it
// passes IsSafeRelativeName.
//
// Any thread: pure functions.

#include <string>
#include <string_view>

namespace Patch {

// The version file of an installation. Patches never carry it as a file: each entry brings its own signed
// copy, which is put in place last.
constexpr std::string_view kVersionFileName = "Profiles/game.version";

// True for a non-empty relative name whose components are neither empty, "." nor "..", with no leading
// '/', and without control characters (which would also break the journal's line format). A trailing '/'
// (a folder name as version files write it) is allowed.
bool IsSafeRelativeName(std::string_view name);

// `root` joined with `name`, with exactly one '/' between them.
std::string UnderRoot(const std::string& root, std::string_view name);

}  // namespace Patch
