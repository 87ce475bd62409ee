/*
 * Sends page events to standard error and progress to standard output. The two share s_barShown:
 * ShowProgress sets it when it leaves a bar on an unfinished line, and EndProgress ends that line
 * and clears it. PrintEvent calls EndProgress first, so an event does not start in the middle of
 * the bar's line.
 */
#include "tools/krtool/DownloadConsole.h"

#include <unistd.h>

#include <cstdio>

namespace KrTool {
namespace {

constexpr int kBarWidth = 30;

bool s_barShown = false;

void PrintEvent(const std::string& name, const std::vector<std::string>& args)
{
  EndProgress();
  std::string line = name;
  for (const std::string& arg : args)
    line += " " + arg;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

bool ConsoleWindow::PostEvent(const std::string& name, const std::vector<std::string>& args)
{
  // Progress and peers are drawn by ShowProgress from the 64-bit totals; the page's copies are 32-bit.
  if (name == "Downloader.OnProgress")
    return true;
  if (name == "Downloader.OnPeersInfo") {
    // Each peer takes five arguments, so 15 arguments mean 3 peers.
    m_peerCount = args.size() / 5;
    return true;
  }
  PrintEvent(name, args);
  return true;
}

bool ConsoleWindow::CallArray(const std::string& function, const std::vector<std::string>& args)
{
  PrintEvent(function, args);
  return true;
}

bool ConsoleWindow::CallPositional(const std::string& function, const std::vector<std::string>& args)
{
  PrintEvent(function, args);
  return true;
}

void ShowProgress(const BitTorrent::SessionTotals& totals, uint64_t total, size_t peers)
{
  // A total of zero shows 0% and avoids the division.
  const double fraction = total == 0 ? 0 : double(totals.loaded) / double(total);
  const double mib = 1024.0 * 1024.0;
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%5.1f%%  %.1f/%.1f MiB  %.2f MiB/s  %zu peer%s", fraction * 100,
                double(totals.loaded) / mib, double(total) / mib, totals.downloadRate / mib, peers,
                peers == 1 ? "" : "s");
  if (!::isatty(STDOUT_FILENO)) {
    std::printf("%s\n", numbers);
    std::fflush(stdout);
    return;
  }
  // The cast rounds down: 0.5 fills 15 of the 30 cells and 0.99 fills 29, so the last cell waits
  // for 100%.
  const int filled = int(fraction * kBarWidth);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kBarWidth - filled), '-');
  // The carriage return goes back over the old bar, and the escape sequence erases what a longer
  // earlier line left behind.
  std::printf("\r[%s] %s\033[K", bar.c_str(), numbers);
  std::fflush(stdout);
  s_barShown = true;
}

void EndProgress()
{
  if (s_barShown) {
    std::printf("\n");
    std::fflush(stdout);
    s_barShown = false;
  }
}

}  // namespace KrTool
