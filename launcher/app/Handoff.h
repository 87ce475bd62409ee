#pragma once
// The hand-off after the main window closed: the patch tool "./DudeVuvodud.exe" is started with the
// arguments a view left (and the authorisation key in its environment), after the diagnostic tool was asked to close. The tool
// is started only when its signature verifies (SignedProgram.h): it was checked when it was
// installed, and is checked again here because anything may have replaced it since.
//
// Main thread only.

#include <string>
#include <vector>

// Starts the patch tool with `arguments`, each passed as it stands, and the authorisation key, when there is
// one, in its environment (platform/AuthKeyHandover.h). The launcher does not wait for it. False when the
// tool was refused (the reason is logged and the user told) or could not be started.
bool RunHandoff(const std::vector<std::string>& arguments);

// Asks a diagnostic tool started from the launcher's folder to close, and waits up to 500 ms for it.
void CloseDiagnosticTool();
