#pragma once
// The installed game's version object, loaded once from the launch parameters' game root and version-file
// path and kept for the rest of the process (the repair flow loads its own copy). A load that failed is
// tried again on the next request.
//
// Main thread only.

#include "gamebase/GameVersion.h"

class AppParams;

// The cached version object of `params`' installation; empty when the file cannot be loaded.
Strong<Game::IGameVersion> GetGameVersion(AppParams& params);
