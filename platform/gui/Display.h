#pragma once
// The connection to the display, opened once for the whole process.
//
// Main thread only.

namespace Platform {

// Opens the display (initialises GTK) on the first call; true when there is one. Later calls return the
// first answer: GTK must not be initialised again after a failure.
bool OpenDisplay();

}  // namespace Platform
