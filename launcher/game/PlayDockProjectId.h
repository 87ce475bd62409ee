#pragma once
// PlayDock's project id of this game, published in the game's own packs: the member
// "Version/PlayDockInfo.bin" of "data/Packs/Version.pak" holds it as decimal text ('#' characters are
// dropped). It fills the variable `playdock_project_id` unless that already holds a value.
//
// Main thread only (the variable registry).

#include <string>

namespace Game {

void LoadPlayDockProjectId(const std::string& gameRoot);

}  // namespace Game
