#include "tools/patchtool/ConsoleProgress.h"

#include <cstdio>

namespace PatchTool {

void ConsoleProgress::OnEntry(size_t index, size_t count, const std::string& version)
{
  m_lastTenth = -1;
  std::fprintf(stderr, "DudeVuvodud: update %zu of %zu, to version %s\n", index + 1, count, version.c_str());
}

void ConsoleProgress::OnFile(const std::string&, const std::string& name, uint64_t done, uint64_t total)
{
  const int tenth = total ? int(done * 10 / total) : 0;
  if (tenth == m_lastTenth)
    return;
  m_lastTenth = tenth;
  std::fprintf(stderr, "DudeVuvodud: %d%% %s\n", tenth * 10, name.c_str());
}

void ConsoleProgress::OnCommit(const std::string& version)
{
  std::fprintf(stderr, "DudeVuvodud: every file verified, installing version %s\n", version.c_str());
}

void ConsoleProgress::OnVersionReached(const std::string& version)
{
  std::fprintf(stderr, "DudeVuvodud: the game is at version %s\n", version.c_str());
}

void ConsoleProgress::OnFinished(const std::string& error)
{
  if (error.empty())
    std::fprintf(stderr, "DudeVuvodud: done\n");
  else
    std::fprintf(stderr, "DudeVuvodud: error: %s\n", error.c_str());
}

}  // namespace PatchTool
