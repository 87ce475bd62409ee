#pragma once
// The server's copy of the game version file, as the repair request receives it. The bytes come from the
// network, so they replace the installed file only once they load as a signed version file of this build's
// format: a damaged or forged copy never takes the place of the installed one.
//
// Any thread; the functions touch only the files named.

#include "gamebase/GameVersion.h"

#include <string>
#include <string_view>

namespace Repair {

// The bytes loaded as a version file (signature checked). They are written to `scratchFolder` (made when
// missing) for the loader and removed again. Null when they are no valid version file or cannot be written.
Strong<Game::IGameVersion> LoadServerVersion(std::string_view bytes, const std::string& scratchFolder);

enum class VersionFileRestore {
  kRestored,     // the installed file now holds the bytes
  kInvalid,      // the bytes are no valid version file; the installed file is unchanged
  kCannotWrite,  // the installed file could not be replaced; it is unchanged
};

// Replaces `target` with the bytes atomically once they load as a version file (see LoadServerVersion).
VersionFileRestore RestoreVersionFile(std::string_view bytes, const std::string& target,
                                      const std::string& scratchFolder);

}  // namespace Repair
