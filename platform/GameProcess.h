#pragma once
// Whether the game runs: the download engine slows down beside a running game. A process counts as the game when its executable (/proc/<pid>/exe) is the game's
// executable, so the test holds however the game was started.
//
// Any thread.

#include <filesystem>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace Platform {

// True while some process runs `executable`.
bool IsExecutableRunning(const std::filesystem::path& executable);

class SpawnedProcess;

// The game the launcher started last: each start replaces it, nothing clears it. The download speed rules
// read it while a future patch downloads beside the game.
void PublishGameProcess(std::shared_ptr<SpawnedProcess> game);
// True while the published game still runs.
bool IsPublishedGameRunning();
// The published game's process id, whether or not it still runs; none before the first start. Whether the
// game is in front is the display's question (platform/gui/ActiveWindow.h).
std::optional<pid_t> PublishedGamePid();

}  // namespace Platform
