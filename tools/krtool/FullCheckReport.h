#pragma once
// The launcher's full check of an installation as krtool reports it: progress on a terminal, then every
// damaged file as a line "path, size, code, meaning" and a summary line on standard output.
//
// Main thread only (the check itself runs on all cores).

#include "gamebase/GameVersion.h"

#include <cstdint>
#include <string>

namespace KrTool {

// The meaning of a check result code (2 to 5).
const char* CheckCodeName(int32_t code);

// Runs the full check of `version` under `root` (ending with '/'); kOk when intact, else kFailed.
int ReportFullCheck(Game::IGameVersion& version, const std::string& root, bool markedOnly);

}  // namespace KrTool
