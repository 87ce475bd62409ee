#pragma once
// Whether the patches being applied make the full version: a manual application says so with its command
// argument, an automatic one goes by the full-version check.
//
// Main thread only.

#include <cstdint>

class AppParams;

namespace PatchesApply {

enum ManualApplyFlag : uint8_t {
  kManualApply = 1,     // the patches were chosen by the user (command 3001)
  kManualFullUpdate = 2,  // ... and the page said they make the full version ("isfullupdate")
};

// Process-wide, 0 until a manual application is confirmed.
uint8_t& ManualApplyFlags();

// With a manual application, its full-update flag; otherwise the confirmed full version ("full_version_confirmed").
bool IsFullUpdate(const AppParams& params);

}  // namespace PatchesApply
