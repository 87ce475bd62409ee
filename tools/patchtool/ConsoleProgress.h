#pragma once
// Progress on standard error, for runs without a display: one line per entry, per version reached and per
// tenth of an entry's patch data, so that a long run shows it is alive without flooding the terminal.
//
// Threads: the applying thread only.

#include "tools/patchtool/ToolProgress.h"

namespace PatchTool {

class ConsoleProgress : public IToolProgress {
public:
  void OnEntry(size_t index, size_t count, const std::string& version) override;
  void OnFile(const std::string& patchFile, const std::string& name, uint64_t done, uint64_t total) override;
  void OnCommit(const std::string& version) override;
  void OnVersionReached(const std::string& version) override;
  void OnFinished(const std::string& error) override;

private:
  int m_lastTenth = -1;
};

}  // namespace PatchTool
