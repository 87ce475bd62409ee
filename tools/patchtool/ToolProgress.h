#pragma once
// What the patch tool tells its user while it works: the entry being applied, the file, how far the entry
// has come, the version reached, and how the run ended. Two faces implement it: standard error (no
// display) and a small window.
//
// Threads: the applying thread calls every operation; implementations hand the news to their own thread.

#include "patch/PatchApplier.h"

#include <cstddef>
#include <string>

namespace PatchTool {

class IToolProgress : public Patch::IApplyProgress {
public:
  // Entry `index` (from 0) of `count`, leading to `version`.
  virtual void OnEntry(size_t index, size_t count, const std::string& version) = 0;
  // The installation has reached `version` (an entry was applied or an interrupted one finished).
  virtual void OnVersionReached(const std::string& version) = 0;
  // The run has ended; `error` is empty on success.
  virtual void OnFinished(const std::string& error) = 0;
};

}  // namespace PatchTool
