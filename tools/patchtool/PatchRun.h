#pragma once
// One run of the patch tool over a command file ("patching.cmd", either form): an update left unfinished by
// an earlier run is completed first, then each entry is applied in order with the crash-safe engine of
// patch/; entries the installation already has are passed over. The first failure ends the run with the
// installation at the last version fully applied. Every step is written to the log "patching.log".
//
// Listed files other than ".patch" files (a downloaded folder's tool signature) are passed over. Paths in
// the command file that are relative are taken from the game's bin/ folder, the working folder of
// the launcher that wrote them.
//
// Threads: Run blocks the calling thread; progress is told on it.

#include "tools/patchtool/ToolProgress.h"

#include <string>

namespace PatchTool {

struct RunResult {
  bool m_ok = false;
  std::string m_version;  // the installation's version at the end (empty when unknown)
  std::string m_error;    // for the user and the log
  bool m_commitUnfinished = false;  // the journal remains: the next run must finish it
};

// `gameRoot` is the installation's root folder; `commandFile` may be missing when only an unfinished
// commit is to be finished.
RunResult RunCommandFile(const std::string& gameRoot, const std::string& commandFile, IToolProgress& progress);

}  // namespace PatchTool
