#pragma once
// The hand-off after the main window closed: the patch tool "./DudeVuvodud.exe" is started with the
// arguments a view left (and the authorisation key), after the diagnostic tool was asked to close.
//
// Main thread only.

#include <string>

// Starts the patch tool with `arguments` (split like a command line) followed by "-authkey" and the key
// when there is one. The launcher does not wait for it.
void RunHandoff(const std::string& arguments);

// Asks a diagnostic tool started from the launcher's folder to close, and waits up to 500 ms for it.
void CloseDiagnosticTool();
