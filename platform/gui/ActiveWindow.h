#pragma once
// Whether the window the user looks at belongs to the game: the active window of the X display
// (_NET_ACTIVE_WINDOW) and the process that made it (the window's _NET_WM_PID).
//
// Any thread: each question opens a display connection of its own.

namespace Platform {

// True when the active window belongs to the published game's process (platform/GameProcess.h). False
// without a display, a published game, or a window manager that names the active window.
bool IsPublishedGameInFront();

}  // namespace Platform
