// How late the launcher's main loop answers while its heaviest work runs: the full check of an installation
// (command 50 through MainState, as the page starts it) and a download (the launcher's torrent session,
// polled when its alerts wake the loop and on the download jobs' tick) at the same time. A 10 ms GLib timeout
// (Platform::AddRepeatingTimeout, as the launcher's timers) records how much later than due it fires; the
// worst and the 99th percentile are printed. bench/main_loop.sh makes the tree, the data and the web seed.
//
//   bench_main_loop --tree=DIR --torrent=FILE --out=DIR [--only=check|download]   (DIR holds Profiles/game.version)
//
// --only runs one of the two, to tell which one holds the loop; the longest session poll is printed too.
//
// Main thread only, as the launcher: everything here runs on the main loop but the library's and the check's
// own threads.
#include "config/ConfigKeys.h"
#include "launcher/app/AppParams.h"
#include "launcher/main/MainState.h"
#include "launcher/states/CommandCodes.h"
#include "platform/MainLoop.h"
#include "platform/MainLoopWake.h"
#include "tools/krtool/HeadlessWindow.h"
#include "torrent/ITorrentSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kProbePeriodMs = 10;
// The launcher's per-torrent upload limit (the key uploadLimit's default).
constexpr int kUploadLimit = 1048576;
// The patches download job's tick.
constexpr uint32_t kDownloadTickMs = 2000;

using Clock = std::chrono::steady_clock;

struct Probe {
  Clock::time_point last;     // the previous firing
  std::vector<double> late;   // milliseconds past due, one per firing
};

// The next firing is due one period after the previous one was dispatched (GLib times a repeating
// timeout from its dispatch).
void OnProbe(void* data)
{
  auto* probe = static_cast<Probe*>(data);
  const Clock::time_point now = Clock::now();
  if (probe->last != Clock::time_point()) {
    const double sinceMs = std::chrono::duration<double, std::milli>(now - probe->last).count();
    probe->late.push_back(std::max(0.0, sinceMs - kProbePeriodMs));
  }
  probe->last = now;
}

bool Seen(const KrTool::RecordingWindow& window, const char* name)
{
  return std::any_of(window.m_events.begin(), window.m_events.end(),
                     [&](const std::vector<std::string>& event) { return event.at(0) == name; });
}

std::string Option(int argc, char** argv, const char* name)
{
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (!std::strncmp(argv[i], name, length))
      return argv[i] + length;
  return {};
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string tree = Option(argc, argv, "--tree=");
  const std::string torrentFile = Option(argc, argv, "--torrent=");
  const std::string out = Option(argc, argv, "--out=");
  if (tree.empty() || torrentFile.empty() || out.empty()) {
    std::fprintf(stderr, "usage: %s --tree=DIR --torrent=FILE --out=DIR (bench/main_loop.sh makes them)\n", argv[0]);
    return 2;
  }
  const std::string only = Option(argc, argv, "--only=");
  const bool runCheck = only != "download", runDownload = only != "check";
  Config::LinkKeyTable();

  // The download: the torrent's own web seed, a session of this machine only.
  BitTorrent::TorrentConfig config;
  config.localOnly = true;
  config.listenPortFirst = 0;
  config.listenPortLast = 0;
  Strong<BitTorrent::ITorrentSession> session = BitTorrent::CreateTorrentSession(config, out, kUploadLimit);
  Strong<BitTorrent::ITorrent> download = session ? session->AddTorrent(torrentFile) : nullptr;
  if (!download) {
    std::fprintf(stderr, "cannot start the download of %s into %s\n", torrentFile.c_str(), out.c_str());
    return 1;
  }
  struct Tick {
    Strong<BitTorrent::ITorrentSession> session;
    Strong<BitTorrent::ITorrent> torrent;
    bool done = false;
    double longestPollMs = 0;
    // The session's poll and the totals, as a job's tick takes them.
    void Poll()
    {
      const Clock::time_point start = Clock::now();
      session->Poll();
      longestPollMs = std::max(longestPollMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      BitTorrent::SessionTotals totals;
      session->GetTotals(totals);
      done = totals.loaded >= torrent->GetWantedSize();
    }
  } tick{session, download};
  Platform::MainLoopWaker waker([&] { tick.Poll(); });
  session->InstallAlertHandler(waker.WakeFunction());
  const unsigned tickId = Platform::AddRepeatingTimeout(
      kDownloadTickMs, [](void* data) { static_cast<Tick*>(data)->Poll(); }, &tick, nullptr);

  // The full check, as the page asks for it.
  KrTool::RecordingWindow window;
  auto params = MakeStrong<AppParams>();
  params->m_gameRoot = tree.ends_with('/') ? tree : tree + "/";
  params->m_gameVersionFile = "Profiles/game.version";
  params->m_patchesDir = params->m_gameRoot + "Patches/";
  params->m_launcherCfgPath = params->m_gameRoot + "Profiles/Launcher.cfg";
  auto main = MakeStrong<MainState>(&window, params);

  Probe probe;
  const unsigned probeId = Platform::AddRepeatingTimeout(kProbePeriodMs, OnProbe, &probe, nullptr);
  const uint64_t started = Platform::MonotonicMilliseconds();
  if (runDownload)
    download->SetPaused(false);
  if (runCheck && !main->OnCommand(CommandCode::FullCheckRun, " ")) {
    std::fprintf(stderr, "the full check did not start\n");
    return 1;
  }
  uint64_t checkMs = runCheck ? 0 : 1, downloadMs = runDownload ? 0 : 1;
  while (!checkMs || !downloadMs) {
    Platform::RunMainLoopFor(50);
    const uint64_t now = Platform::MonotonicMilliseconds() - started;
    if (!checkMs && (Seen(window, "FullCheck.OnSuccess") || Seen(window, "FullCheck.OnComplete")))
      checkMs = now;
    if (!downloadMs && tick.done)
      downloadMs = now;
  }
  Platform::RemoveTimeout(probeId);
  Platform::RemoveTimeout(tickId);

  std::vector<double> late = probe.late;
  std::sort(late.begin(), late.end());
  const double worst = late.empty() ? 0 : late.back();
  const double p99 = late.empty() ? 0 : late[std::min(late.size() - 1, late.size() * 99 / 100)];
  std::printf("full check %.1f s (%s), download %.1f s; %zu probes: worst %.1f ms late, 99th percentile %.1f ms "
              "(target: worst <= 50 ms); longest session poll %.1f ms\n",
              double(checkMs) / 1000, runCheck ? (Seen(window, "FullCheck.OnSuccess") ? "intact" : "damaged") : "not run",
              double(downloadMs) / 1000, late.size(), worst, p99, tick.longestPollMs);
  return 0;
}
