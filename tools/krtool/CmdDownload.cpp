// krtool download: downloads a torrent into a folder with the launcher's torrent session and the rules of
// its download jobs (status word, speed management, reports), showing progress, speed and peers. The
// resume data is saved every few seconds and at the end, so a second run goes on where the first stopped.
#include "launcher/download/TorrentBasedDownloadFunctor.h"
#include "launcher/states/TimerKeys.h"
#include "platform/MainLoop.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/DownloadConsole.h"
#include "torrent/Torrent.h"

#include <libtorrent/address.hpp>
#include <libtorrent/socket.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace KrTool {
namespace {
namespace fs = std::filesystem;
using namespace TorrentsBased;

// The launcher's per-torrent upload limit (the key uploadLimit's default), kilobytes per second.
constexpr int kUploadLimitKB = 1024;
// Ticks are short so that the end is seen at once; the display is redrawn less often.
constexpr uint32_t kTickPeriodMs = 100;
// With ticks of 100 ms the display is redrawn on every fifth tick.
constexpr uint64_t kDisplayPeriodMs = 500;
// A process that is killed loses at most this much of its progress record.
constexpr uint32_t kCheckpointPeriodMs = 2000;
// Upper bound on the wait in Stop, so that an interrupted run ends even if the session never
// reports its data as saved.
constexpr int kResumeDataWaitMs = 10000;

// Set by the signal handlers and polled by the loop in RunDownload. It is atomic because a handler
// may run at any point of that loop.
std::atomic<bool> s_interrupted{false};

// Passes the job's milestones on to the window as named events and supplies the timer that the job
// ticks on.
class ToolDownloadView final : public TorrentBasedDownloadViewBase {
public:
  using TorrentBasedDownloadViewBase::TorrentBasedDownloadViewBase;
  Strong<Timer> CreateTimer() override { return MakeTimer(TimerKey::PatchesDownload); }
  void OnStart() override { PostEvent("Download.OnStart"); }
  void OnComplete() override { PostEvent("Download.OnComplete"); }
  void OnTorrentError() override { PostEvent("Download.OnTorrentError"); }
};

// One download from start to end. Start adds the torrent and sets the ticks going, the base class
// works out the state on each tick and calls the OnDownload hooks, and these settle m_outcome,
// which RunDownload polls between turns of the main loop.
class ToolDownloadJob final : public TorrentBasedDownloadFunctorBase {
public:
  // Starts as kRunning and is moved on by OnDownloadComplete or Failed; the loop in RunDownload
  // ends as soon as it changes.
  enum class Outcome { kRunning, kComplete, kFailed };

  ToolDownloadJob(Strong<ToolDownloadView> view, Strong<BitTorrent::ITorrentSession> session, fs::path folder,
                  fs::path torrentFile, std::vector<lt::tcp::endpoint> peers, std::optional<double> limitKB,
                  const ConsoleWindow& window)
      : TorrentBasedDownloadFunctorBase(std::move(view), std::move(session), std::move(folder)),
        m_torrentFile(std::move(torrentFile)),
        m_peers(std::move(peers)),
        m_limitKB(limitKB),
        m_window(window)
  {
  }

  // The order matters: the torrent must be in the session before it can be run, and running before
  // peers are given to it. On false the reason is in GetFailure.
  bool Start(bool) override
  {
    m_torrent = GetSession()->AddTorrent(m_torrentFile);
    if (!m_torrent)
      return Failed("the torrent cannot be added");
    if (!RunTorrents({m_torrent}, kTickPeriodMs))
      return Failed("no timer, or the folder's disk cannot be checked");
    // Connecting to a given peer needs libtorrent's own handle, which the interface does not
    // offer, so the cast relies on the session handing out Torrent objects.
    for (const lt::tcp::endpoint& peer : m_peers)
      static_cast<BitTorrent::Torrent&>(*m_torrent).GetHandle().connect_peer(peer);
    return true;
  }

  bool Tick(uint64_t elapsedMs) override
  {
    // The base tick can end the download and with it drop references to this job. Holding one here
    // keeps the members read below alive until the tick returns.
    Strong<ToolDownloadJob> keepAlive(this);
    TorrentBasedDownloadFunctorBase::Tick(elapsedMs);
    // Once the download has ended, the last progress line has been drawn and closed; another draw
    // would open it again after the end.
    if (m_outcome == Outcome::kRunning && GetTimer())
      Display(elapsedMs);
    return true;
  }

  Outcome GetOutcome() const { return m_outcome; }
  const std::string& GetFailure() const { return m_failure; }
  // Payload bytes received by this run.
  uint64_t FetchedBytes() const
  {
    BitTorrent::TorrentProgress progress;
    // Gives 0 when the torrent was never added or has no progress to tell.
    return m_torrent && m_torrent->GetProgress(progress) ? progress.downloaded : 0;
  }

  // Saves the resume data of an interrupted download, waiting for it a bounded time.
  void Stop()
  {
    // The timer goes first, so that no tick acts on the torrents while their data is being saved.
    // The save is only requested here; the loop below polls the session and runs the main loop so
    // that the answer can arrive. At 50 ms a round it gives up after 200 rounds, without an error.
    LeaveTimer();
    GetSession()->SaveResumeData();
    for (int waited = 0; waited < kResumeDataWaitMs && !GetSession()->GetFlag(); waited += 50) {
      GetSession()->Poll();
      Platform::RunMainLoopFor(50);
    }
  }

protected:
  double ChooseDownloadLimitKB(double measuredKB, bool& pauseSession) override
  {
    // A limit from the command line replaces the base class's speed management altogether, and
    // `pauseSession` is then left as the caller set it. Without --limit the base class decides. A
    // value of -1 stands for --limit 0, no cap.
    return m_limitKB ? *m_limitKB : TorrentBasedDownloadFunctorBase::ChooseDownloadLimitKB(measuredKB, pauseSession);
  }

  void OnDownloadFailed(int32_t status) override
  {
    // A full disk is told by the status alone, so the torrent's own error text is not asked for.
    if (status == kDiskSpaceFailure) {
      Failed("the disk is full");
      return;
    }
    // The torrent's own text says more and is preferred; it may be empty when files are missing
    // without an error having been raised.
    const std::string text = m_torrent->GetErrorText();
    Failed(text.empty() ? "the torrent finished without every wanted file" : text);
  }

  void OnDownloadComplete() override
  {
    BitTorrent::TorrentProgress progress;
    // The end of the torrent alone is not taken as success: unless progress can be read and stands
    // at exactly 100 percent, the run is marked as failed.
    if (!m_torrent->GetProgress(progress) || progress.percent != 100) {
      Failed("the torrent finished without every wanted byte");
      return;
    }
    BitTorrent::SessionTotals totals;
    GetSession()->GetTotals(totals);
    // The session's counter need not equal the full size, for instance in a resumed run, so it is
    // overwritten to let the last line show all of it.
    totals.loaded = GetTotalSize();
    ShowProgress(totals, GetTotalSize(), m_window.GetPeerCount());
    EndProgress();
    GetView()->OnComplete();
    m_outcome = Outcome::kComplete;
  }

private:
  // The return value is false so that Start can record the reason and leave in one statement; the
  // hooks ignore it. A later call replaces an earlier reason.
  bool Failed(std::string why)
  {
    m_outcome = Outcome::kFailed;
    m_failure = std::move(why);
    return false;
  }

  void Display(uint64_t elapsedMs)
  {
    // Elapsed time adds up over ticks until a redraw is due. It then restarts from 0 and any
    // excess is dropped, so a late tick delays the next redraw instead of causing two in a row.
    m_sinceDisplayMs += elapsedMs;
    if (m_sinceDisplayMs < kDisplayPeriodMs)
      return;
    m_sinceDisplayMs = 0;
    BitTorrent::SessionTotals totals;
    GetSession()->GetTotals(totals);
    ShowProgress(totals, GetTotalSize(), m_window.GetPeerCount());
  }

  const fs::path m_torrentFile;
  const std::vector<lt::tcp::endpoint> m_peers;
  const std::optional<double> m_limitKB;
  // Held by reference, so the window must outlive the job; RunDownload declares it first for that
  // reason.
  const ConsoleWindow& m_window;
  Strong<BitTorrent::ITorrent> m_torrent;
  Outcome m_outcome = Outcome::kRunning;
  std::string m_failure;
  uint64_t m_sinceDisplayMs = 0;
};

// Splits at the last colon, so that the colons of an IPv6 address stay in the host: "[::1]:6881"
// gives host "::1", once the brackets are off, and port 6881. Yields nothing when either half is
// malformed.
std::optional<lt::tcp::endpoint> ParsePeer(const std::string& text)
{
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos)
    return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // make_address takes numeric addresses only and looks up no names, so this one name is
  // translated by hand.
  if (host == "localhost")
    host = "127.0.0.1";
  lt::error_code error;
  lt::address address = lt::make_address(host, error);
  char* end = nullptr;
  const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
  // A rest after the digits is refused through `*end`. An empty port reads as 0 and fails the
  // range test, as does 70000, which would not fit the 16 bits of the cast below.
  if (error || *end || port <= 0 || port > 65535)
    return std::nullopt;
  return lt::tcp::endpoint(address, uint16_t(port));
}

int RunDownload(std::span<char*> args)
{
  std::vector<std::string> positional;
  BitTorrent::TorrentConfig config;
  std::vector<lt::tcp::endpoint> peers;
  std::optional<double> limitKB;
  int uploadLimitKB = kUploadLimitKB;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    const bool takesValue = arg == "--webseed" || arg == "--peer" || arg == "--limit" || arg == "--listen" ||
                            arg == "--upload-limit";
    // Steps on to the value, so in the branches below args[i] is the value while `arg` still holds
    // the option's name. An option at the very end has no value and is refused.
    if (takesValue && ++i == args.size())
      return Fail(kUsage, arg + " needs a value");
    if (arg == "--webseed") {
      config.webSeeds.emplace_back(args[i]);
    } else if (arg == "--peer") {
      std::optional<lt::tcp::endpoint> peer = ParsePeer(args[i]);
      if (!peer)
        return Fail(kUsage, std::string("--peer needs HOST:PORT with a numeric address, not ") + args[i]);
      peers.push_back(*peer);
    } else if (arg == "--limit") {
      char* end = nullptr;
      limitKB = std::strtod(args[i], &end);
      if (*end || *limitKB < 0)
        return Fail(kUsage, std::string("--limit needs kilobytes per second, not ") + args[i]);
      // The session's limit of 0 is none; the job's 0 would hold the download still.
      if (*limitKB == 0)
        limitKB = -1;
    } else if (arg == "--upload-limit") {
      char* end = nullptr;
      const long kb = std::strtol(args[i], &end, 10);
      // The ceiling keeps the later conversion to bytes within an int: 2000000 * 1024 is
      // 2048000000, below 2147483647.
      if (*end || kb < 0 || kb > 2000000)
        return Fail(kUsage, std::string("--upload-limit needs kilobytes per second, not ") + args[i]);
      uploadLimitKB = int(kb);
    } else if (arg == "--listen") {
      lt::error_code error;
      lt::make_address(args[i], error);
      if (error)
        return Fail(kUsage, std::string("--listen needs a numeric address of this machine, not ") + args[i]);
      config.listenAddress = args[i];
    } else if (arg == "--local") {
      config.localOnly = true;
    } else if (arg == "--webseed-always") {
      config.webSeedFallback.alwaysOn = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Tested after the known options, so only unknown ones get here. A single leading dash is
      // not refused and counts as a positional.
      return Fail(kUsage, "unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2)
    return Fail(kUsage, "download needs TORRENT DIR (see krtool download --help)");
  const fs::path torrentFile = positional[0];
  const fs::path folder = positional[1];
  std::error_code error;
  // A folder that already exists is no error, which a second run into the same folder depends on.
  fs::create_directories(folder, error);
  config.resumeCheckpointMs = kCheckpointPeriodMs;
  if (config.localOnly) {
    // Tests run several sessions at once on this machine: the system picks a free port.
    config.listenPortFirst = 0;
    config.listenPortLast = 0;
  }

  // The session takes bytes per second: the default of 1024 KB becomes 1048576, and 0 stays 0, no
  // cap.
  Strong<BitTorrent::ITorrentSession> session = BitTorrent::CreateTorrentSession(config, folder, uploadLimitKB * 1024);
  if (!session)
    return Fail(kFailed, "cannot open a torrent session in " + folder.string());
  ConsoleWindow window;
  auto job = MakeStrong<ToolDownloadJob>(MakeStrong<ToolDownloadView>(&window), session, folder, torrentFile,
                                         std::move(peers), limitKB, window);
  // The handlers only raise the flag, because saving resume data is not allowed inside a signal
  // handler; the loop below sees it and calls Stop. They are set before Start, so an early
  // interrupt is not lost.
  std::signal(SIGINT, [](int) { s_interrupted = true; });
  std::signal(SIGTERM, [](int) { s_interrupted = true; });

  const auto started = std::chrono::steady_clock::now();
  if (!job->Start(true))
    return Fail(kFailed, job->GetFailure());
  // Timer ticks and events are served inside RunMainLoopFor; the short turns let an interrupt or
  // the end be noticed within about 10 ms.
  while (job->GetOutcome() == ToolDownloadJob::Outcome::kRunning && !s_interrupted)
    Platform::RunMainLoopFor(10);
  EndProgress();
  // Looked at before the outcome, so an interrupt that arrives in the same turn as the end is
  // still reported as an interrupt.
  if (s_interrupted) {
    job->Stop();
    return Fail(kFailed, "interrupted; run again to resume");
  }
  if (job->GetOutcome() == ToolDownloadJob::Outcome::kFailed)
    return Fail(kFailed, job->GetFailure());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The two counts differ after a resume: the first is the whole torrent, the second only what
  // this run received.
  std::printf("complete: %llu bytes verified in %.2f s; %llu bytes fetched by this run\n",
              static_cast<unsigned long long>(job->GetTotalSize()), seconds,
              static_cast<unsigned long long>(job->FetchedBytes()));
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(download, "download", "TORRENT DIR [--webseed URL]... [--peer HOST:PORT]... [--limit KBPS] [--local]\n"
               "        [--listen ADDRESS] [--upload-limit KBPS] [--webseed-always]",
               "Downloads the torrent TORRENT into the folder DIR with the launcher's torrent session and the\n"
               "rules of its download jobs, showing progress, speed and peers (a bar on a terminal). Each\n"
               "--webseed URL is a web seed besides the torrent's own; each --peer is a BitTorrent peer to\n"
               "connect to. --limit caps the download at KBPS kilobytes per second; --upload-limit caps what\n"
               "the torrent uploads to peers (the launcher's uploadLimit: 1024 unless told; 0: no cap). --local\n"
               "keeps the session on this machine (no DHT, local discovery, UPnP or NAT-PMP; 127.0.0.1 only).\n"
               "--listen ADDRESS makes the session listen on and connect from that address of this machine\n"
               "alone (runs on 127.0.0.2, 127.0.0.3 ... are distinct peers to each other and to a tracker).\n"
               "Web seeds serve what the peers cannot (no peers, pieces no peer has, peers sending less than\n"
               "512 KB/s for 5 s); --webseed-always keeps them serving beside the peers.\n"
               "The progress is saved in DIR as the torrent file's name + \".fastresume\": a second run goes on\n"
               "where the first stopped. Exit status 0 once every piece is downloaded and has passed its hash\n"
               "check.",
               KrTool::RunDownload)
