#pragma once
// Applies one patch entry (the patch files that bring an installation from one version to the next, and
// the signed version file of the result) to a game installation, so that a kill, a power cut or a full
// disk at any moment leaves either the old version intact or a commit that the next run finishes:
//   1. a commit left unfinished by an earlier run is finished first (Journal.h), stale staging removed;
//   2. the entry's version file must load and verify with the built-in game version key, and the
//      installed one too; an installation already at the entry's version is left as it is;
//   3. every new or changed file is decoded into the staging folder (same file system), its size and MD5
//      checked against the entry's version file as it is written; a delta whose old file is not the one
//      it was made against is an error; deletions must name files of the installed version that the new
//      one does not list; names leaving the game root are refused;
//   4. only then the journal is written and executed: deletions, files moved into place, folders, and the
//      version file last.
// Nothing outside the game root is written; nothing of the installation changes before step 4.
//
// Threads: runs on the caller's thread, blocking; the progress is told on that thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Patch {

class IApplyProgress {
public:
  virtual ~IApplyProgress() = default;
  // A patch file of the entry is being read: `done` of `total` bytes, at the record of `name`.
  virtual void OnFile(const std::string& patchFile, const std::string& name, uint64_t done, uint64_t total) = 0;
  // Every file is staged and verified; the commit starts.
  virtual void OnCommit(const std::string& version) = 0;
};

struct PatchEntry {
  std::string m_versionFile;  // the signed version file after this entry
  std::vector<std::string> m_patchFiles;
};

struct ApplyResult {
  enum Outcome { Applied, AlreadyApplied, Failed };
  Outcome m_outcome = Failed;
  std::string m_version;  // the installation's version afterwards (when known)
  std::string m_error;    // Failed: why, for the user and the log

  bool Ok() const { return m_outcome != Failed; }
};

// `gameRoot` is the installation's root folder ("../" from bin/, or any path).
ApplyResult ApplyPatchEntry(const std::string& gameRoot, const PatchEntry& entry, IApplyProgress* progress);

}  // namespace Patch
