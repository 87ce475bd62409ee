#pragma once
// Named points of a patch application where a test may have the process killed, to prove that a kill at
// any of them leaves the installation old-and-intact or finishable. The environment variable
// KR_PATCH_KILL_AT names one point; the process sends itself SIGKILL when it reaches it. Without the
// variable the calls cost one lookup and do nothing.
//
// Points: "staging" (the first file is staged), "staged" (all files are staged, no journal yet),
// "journal" (the journal is written, nothing moved), "commit" (the first file is moved into place),
// "committed" (every step is done, the journal is still there).
//
// Any thread.

#include <string_view>

namespace Patch::Detail {

void ReachedStopPoint(std::string_view point);

}  // namespace Patch::Detail
