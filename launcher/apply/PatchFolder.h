#pragma once
// A patch folder on disk, as the manual application reads it: the "*.patch" files (their names carry the
// versions, "<a>_<b>_<from>_<to>_<rest>"), the version file "game.version" after the patch, and the patch
// set's tool "DudeVuvodud.exe", whose sync number ("-version" answers it as exit code) tells which patch
// sets belong together.
//
// Main thread only (the tool is run and waited for).

#include "documents/MultiPatch.h"

#include <filesystem>
#include <optional>
#include <string>

namespace PatchesApply {

struct PatchFolder {
  std::filesystem::path m_folder;
  // A "*.patch" name had at least five "_"-separated pieces; the last such name gives the versions.
  bool m_named = false;
  std::string m_startVersion;
  std::string m_targetVersion;
  // The name of the folder of the next patch in a chain: "<a>_<b>_<target>_*_.patch" (a wildcard pattern).
  std::string m_nextFolderPattern;
  // Every "*.patch" file (by name order), the version file, and the target as its version.
  MultiPatch::Entry m_entry;
  // "game.version" is in the folder.
  bool m_hasVersionFile = false;
  // The tool's sync number; none when the tool is missing, refused (its signature) or could not be run.
  std::optional<int> m_syncNumber;

  // Everything a patch needs is there: a named patch, its version file, and a tool that ran.
  bool IsComplete() const { return m_named && m_hasVersionFile && m_syncNumber.has_value(); }
  std::filesystem::path ToolPath() const;
};

// Reads the names in `folder`. Runs the folder's tool for its sync number only when `askSyncNumber` and
// the rest of the patch is there (the tool is refused, and not run, when its signature does not verify).
PatchFolder ReadPatchFolder(const std::filesystem::path& folder, bool askSyncNumber = true);

// The tool's answer to "-version"; none (with the reason logged) when it is refused or cannot be run.
std::optional<int> PatchToolSyncNumber(const std::string& toolPath);

// The first sub-folder of `parent` (in name order) whose name matches the wildcard `pattern`.
std::optional<std::filesystem::path> FindFolderMatching(const std::filesystem::path& parent, const std::string& pattern);

}  // namespace PatchesApply
