#pragma once
// The publisher's side of the patch format: compares two game trees and writes the ".patch" file that
// turns the first into the second (PatchFormat.h). A file present in both trees is a delta against its old
// self; a new file whose exact content the old tree has under another name (a moved file) is a delta
// against that one; any other new file is compressed whole. The version file is left out: it travels
// beside the patch.
//
// Any thread; one call owns its files. Memory: both versions of the file being compared are mapped, and
// the compressor's tables (a few hundred MiB at the strongest levels with a large window).

#include "patch/PatchFormat.h"
#include "patch/ZstdFrames.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Patch {

struct MakeOptions {
  int m_level = kDefaultLevel;
  // Told each file's name as its record is made (progress for long runs); may be empty.
  std::function<void(const std::string& name)> m_onFile;
};

struct MakeSummary {
  uint32_t m_deltas = 0;
  uint32_t m_wholeFiles = 0;
  uint32_t m_deletions = 0;
  uint32_t m_folders = 0;  // made and removed
  uint64_t m_patchSize = 0;
};

// Writes `path` (replaced) from `oldRoot` to `newRoot`, both folders. False with `error` set when a tree
// cannot be read, a name cannot be carried safely, or the patch cannot be written.
bool MakePatch(const std::string& oldRoot, const std::string& newRoot, const PatchHeader& header,
               const std::string& path, const MakeOptions& options, MakeSummary& summary, std::string& error);

}  // namespace Patch
