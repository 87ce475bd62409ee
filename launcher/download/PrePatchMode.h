#pragma once
// Pre-patch mode: a future patch downloads beside the running game. The game flow switches it on while it
// runs such a download; the download engine then keeps its speed down while the game runs, and the patch
// download's completion records the pre-patched version. The game is the one the game flow started and
// published (platform/GameProcess.h).
//
// Main thread only.

#include <string>

namespace TorrentsBased {

struct PrePatchMode {
  bool m_active = false;
  // The version the future patches lead to; stored as "prepatch_ready" once they are downloaded.
  std::string m_version;
};

// The process-wide mode, off at start.
PrePatchMode& GetPrePatchMode();

}  // namespace TorrentsBased
