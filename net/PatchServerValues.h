#pragma once
// Process-wide values that the patch client sets and the flows around it read. They last for the whole run.
//
// Main thread only.

#include <string>

namespace PatchServerValues {

// The server's current release: "gameVersion" of the last "CurrentVersion.xdb" read.
std::string& ServerGameVersion();

// An advance patch set exists for the installed release: where its route leads (the newest version the
// history lists). Set together when the patch client found the route; never cleared.
std::string& PrepatchTarget();
bool& PrepatchAvailable();

// True while the game runs and the launcher keeps downloading the next patch beside it (set by the game
// launch). Lets the patch client look beyond the current release and skips the server list.
bool& FutureUpdateMode();

}  // namespace PatchServerValues
