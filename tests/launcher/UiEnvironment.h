#pragma once
// What the window tests share: a display (an Xvfb of their own when none is set), private XDG folders,
// GTK, the built-in page archive mounted on the vfs scheme, and helpers that run the main loop until
// something happened.

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace UiTest {

// Runs the main loop until `done` or `timeoutMs` passed; returns `done()`.
bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs = 10000);

// Runs `script` in the view's page and returns its result as JSON text (empty on a script error).
std::string Evaluate(WebKitWebView* view, const std::string& script);

// Presses keys in the window through the X server, as a user would (xdotool key names: "F5", "ctrl+r").
bool PressKeys(GtkWindow* window, const std::string& keys);

// The folder with the XDG homes and other files of this test process.
const std::string& ScratchFolder();

}  // namespace UiTest
