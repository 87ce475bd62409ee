#pragma once
// How the launcher tells the files of a downloaded patch apart by name.
//
// Pure functions of names (the string table is read-only): any thread.

#include <filesystem>

namespace PatchesDownload {

// A patch file that a progressive installation leaves out until the full version is wanted: its extension
// is ".patch" (any letter case) and its name without the extension ends with "_1" (string 205), so
// "data_1.patch" is one while "data_10.patch" and "data_1.pak" are not.
bool IsSkippedPatchFile(const std::filesystem::path& file);

}  // namespace PatchesDownload
