/*
 * Runs the full check and turns its outcome into sorted lines and an exit code. Progress goes to
 * standard error, and only on a terminal, so standard output holds nothing but results. The list
 * of damaged files decides the verdict: if it is empty, the installation is intact.
 */
#include "tools/krtool/FullCheckReport.h"

#include "gamebase/FullCheck.h"
#include "tools/krtool/Command.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace KrTool {

const char* CheckCodeName(int32_t code)
{
  switch (code) {
  case Game::FolderMissing:
    return "folder missing";
  case Game::FileUnreadable:
    return "missing or unreadable";
  case Game::SizeMismatch:
    return "size or quick hash differs";
  case Game::HashMismatch:
    return "full hash differs";
  default:
    return "unknown";
  }
}

int ReportFullCheck(Game::IGameVersion& version, const std::string& root, bool markedOnly)
{
  const bool terminal = ::isatty(STDERR_FILENO);
  std::mutex printing;
  uint32_t shown = 0;
  auto progress = [&](uint32_t percent) {
    if (!terminal)
      return;
    // The lock lets several checking threads report at once. Reports may arrive out of order, so a
    // 41 that comes after 42 is dropped and the display does not run backwards.
    std::lock_guard lock(printing);
    if (percent > shown) {
      shown = percent;
      std::fprintf(stderr, "\rfull check: %3u%%", percent);
    }
  };
  Game::FullCheckSettings settings{root, markedOnly, Game::OwnModulesUnder(root)};
  Game::FullCheckOutcome outcome = Game::FullCheck::Run(version, settings, [] { return false; }, progress);
  if (terminal)
    std::fprintf(stderr, "\n");

  // Sorting a copy leaves the outcome as it was and makes the output order independent of the
  // order of checking.
  std::vector<Game::RipFile> files = outcome.m_rip->m_files;
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.m_path < b.m_path; });
  for (const Game::RipFile& file : files)
    std::printf("%s\t%u\t%d\t%s\n", file.m_path.c_str(), file.m_size, file.m_code, CheckCodeName(file.m_code));
  if (files.empty()) {
    std::printf("full check: intact (%u files)\n", version.GetFileCount());
    return kOk;
  }
  std::printf("full check: %zu of %u files damaged%s\n", files.size(), version.GetFileCount(),
              outcome.m_rip->m_systemCrash ? "; one of them is a module of this program" : "");
  return kFailed;
}

}  // namespace KrTool
