#pragma once
// The web engine the window runs on.
//
// Any thread.

#include <string>

namespace BrowserEngine {

// True when the engine offers what the window relies on (asynchronous script calls with results:
// WebKitGTK 2.40 or newer).
bool IsSupported();
// "major.minor.micro" of the engine in use.
std::string Version();

}  // namespace BrowserEngine
