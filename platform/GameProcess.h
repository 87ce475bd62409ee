#pragma once
// Whether the game runs, and whether it is what the user looks at: the download engine slows down beside
// a running game. A process counts as the game when its executable (/proc/<pid>/exe) is the game's
// executable, so the test holds however the game was started.
//
// Any thread.

#include <filesystem>
#include <memory>

namespace platform {

// True while some process runs `executable`.
bool IsExecutableRunning(const std::filesystem::path& executable);

// True when the active window of the X display (_NET_ACTIVE_WINDOW) belongs to a process running
// `executable` (the window's _NET_WM_PID). False without a display or a window manager that names the
// active window.
bool IsExecutableInFront(const std::filesystem::path& executable);

class SpawnedProcess;

// The game the launcher started last: each start replaces it, nothing clears it. The download speed rules
// read it while a future patch downloads beside the game.
void PublishGameProcess(std::shared_ptr<SpawnedProcess> game);
// True while the published game still runs.
bool IsPublishedGameRunning();
// True when the active window of the X display belongs to the published game's process.
bool IsPublishedGameInFront();

}  // namespace platform
