#pragma once
// Messages to the user: a modal GTK error dialog with the caption "Launcher.exe" and no owner window.
// Every message is also written to standard error ("Launcher.exe: <text>"), which is all the user gets
// when there is no display.
//
// Main thread only.

#include <string>

namespace platform {

void ShowErrorMessage(const std::string& text);

}  // namespace platform
