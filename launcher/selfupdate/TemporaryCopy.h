#pragma once
// Where a downloaded launcher copy lives: a folder "LAUNCHER" + a unique suffix in the installation's
// "Patches/Temp" (string 183). The paths that the self-update's command lines carry (the installation root of
// /update and /reinstall, the folder of /droptemp) are trusted only when they fit this layout, so a command
// line cannot make the launcher empty or delete any other folder.
//
// Main thread only (reads the string table).

#include <filesystem>
#include <string>

namespace SelfUpdate {

constexpr char kTemporaryCopyPrefix[] = "LAUNCHER";

// root + "Patches/Temp".
std::filesystem::path TemporaryCopiesFolder(const std::string& root);

// True when `folder` is a temporary copy's folder of the installation at `root`: its parent is the same
// folder as root + "Patches/Temp" and its name begins with "LAUNCHER".
bool IsTemporaryCopyOf(const std::string& root, const std::filesystem::path& folder);

}  // namespace SelfUpdate
