#pragma once
// Messages to the user as modal GTK dialogs. Every message is also written to standard error
// ("<caption>: <text>"), which is all the user gets when there is no display.
//
// Main thread only.

#include <string>

namespace Platform {

// An error with the caption "Launcher.exe" and no owner window (the messages of start-up).
void ShowErrorMessage(const std::string& text);

// A message with an OK button (also a page's alert()), modal over the application's active window (the main
// window while it is open).
void ShowMessage(const std::string& caption, const std::string& text);
// A question with Yes and No, modal over the application's active window; true for Yes. Without a display
// nobody can say yes: false.
bool AskYesNo(const std::string& caption, const std::string& text);
// The same with OK and Cancel (a page's confirm()); true for OK.
bool AskOkCancel(const std::string& caption, const std::string& text);

}  // namespace Platform
