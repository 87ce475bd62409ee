#pragma once
// The full check: every record of a game version checked against the disk with its full checksum, on all
// processor cores (oneTBB). Files are bucketed by their size on disk (below 4, 16, 64, 128 MiB, and the rest)
// and the buckets run in that order, each as a parallel-for, so progress moves steadily and the largest files
// are hashed last. The failures form a Rip.
//
// Threads: Run blocks the calling thread, which takes part in the work; the progress callback and the stop
// test are called from the workers. The version's records get their kFullHash flag set (each by the worker
// that checks it); nothing else may use the version meanwhile.

#include "gamebase/GameVersion.h"
#include "gamebase/Rip.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Game {

struct FullCheckSettings {
  // Ends with a separator; a file's path is root + folder name + file name.
  std::string m_root;
  // Only records with kMarked are checked; the others still count as processed.
  bool m_markedOnly = false;
  // The checking program's own modules under the root: root-relative, '/'-separated, lower-case. A damaged
  // file among them sets the Rip's system-crash flag.
  std::vector<std::string> m_modules;
};

struct FullCheckOutcome {
  Strong<Rip> m_rip;  // the failures in the order the workers found them
  // Every record was processed (false when the stop test ended the check early).
  bool m_allProcessed = false;
};

class FullCheck {
public:
  // Called with processed * 100 / file count after each processed record, from any worker.
  using Progress = std::function<void(uint32_t percent)>;
  // Asked before each record, from any worker; true ends the check (the rest is not processed).
  using StopTest = std::function<bool()>;

  static FullCheckOutcome Run(IGameVersion& version, const FullCheckSettings& settings, const StopTest& stop,
                              const Progress& progress);
};

// The modules loaded into this process (Platform::LoadedModules, the first 1024 of them) that lie under
// `root`, relative to it and in lower case, as FullCheckSettings wants them. Any thread.
std::vector<std::string> OwnModulesUnder(const std::string& root);

}  // namespace Game
