#pragma once
// The base of the torrent-based download jobs (patches, the launcher's files, repair packages): the job's
// status word and how the torrents' events move it, the work of each tick by the status word (progress and
// peer reports, the speed management for the page's reserved channel and a game running beside a pre-patch
// download, the reported end), and the check that every finished torrent holds all its wanted files. The
// concrete jobs add which torrents they start and what they do on completion (OnDownloadComplete), and may
// hear of the failure that ended them (OnDownloadFailed).
//
// A job owns its view, session, timer and space checker. The session's events reach the job through one
// TorrentState per torrent; the job polls the session on every tick and whenever the library wakes the
// main loop.
//
// Main thread only.

#include "launcher/download/DiskSpaceChecker.h"
#include "launcher/download/ReserveChannelRule.h"
#include "launcher/download/TorrentBasedDownloadView.h"
#include "launcher/download/TorrentState.h"
#include "launcher/states/Timer.h"
#include "platform/MainLoopWake.h"
#include "torrent/ITorrentSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace TorrentsBased {

// The job's status word.
enum Status : int32_t {
  kWaiting = 0,           // no torrent active
  kDownloading = 1,       // a torrent reported the library state "downloading"
  kTorrentFailure = 2,
  kAccessFailure = 3,
  kDiskSpaceFailure = 4,
  kActiveAgain = 6,       // a torrent resumed
  kAllFinished = 7,       // every torrent finished; waiting for the resume data to be saved
};

class IDiskSpaceEnoughHandler : public RefCounter {
public:
  // The download's disk is full: stop ticking and tell the page.
  virtual void ReportDiskSpace() = 0;
};

class ITorrentBasedDownloadFunctor : public IDiskSpaceEnoughHandler {
public:
  // The timer's tick, with the milliseconds since the previous one.
  virtual bool Tick(uint64_t elapsedMs) = 0;
  // A torrent's library state (ITorrentListener::OnTorrentState).
  virtual void OnTorrentState(BitTorrent::LibraryState state) = 0;
  virtual void OnTorrentResumed() = 0;
  virtual void OnTorrentPaused() = 0;
  virtual void OnTorrentError(BitTorrent::TorrentError error) = 0;
  // The progress step of a tick while the download runs.
  virtual void Report(uint64_t elapsedMs) = 0;
  virtual void OnTorrentFinished() = 0;
  // Asks the session to save the resume data once every torrent has finished.
  virtual void OnResumeDataNeeded() = 0;
  // `full`: every file of every torrent is wanted.
  virtual bool Start(bool full) = 0;
};

class TorrentBasedDownloadFunctorBase : public ITorrentBasedDownloadFunctor {
public:
  // Bytes that must stay free on the download's disk for the download to go on.
  static constexpr double kSpaceReserve = 4194304;
  // Without fresh totals for this long, the page learns that the peers are lost.
  static constexpr uint64_t kPeersLostAfterMs = 20000;

  ~TorrentBasedDownloadFunctorBase() override;

  void ReportDiskSpace() override;
  // The work of a tick by the status word: while the download runs the speed management and the report;
  // a failure is reported once and leaves the timer; once every torrent has finished and the session has
  // saved the resume data, the completion. Nothing once the timer is gone: a reported end is final.
  bool Tick(uint64_t elapsedMs) override;
  void OnTorrentState(BitTorrent::LibraryState state) override;
  void OnTorrentError(BitTorrent::TorrentError error) override;
  // A torrent resumed: the download is active again, or lacks disk space when the reserve is not free.
  void OnTorrentResumed() override;
  // A torrent paused: the job waits once no torrent is active.
  void OnTorrentPaused() override;
  void Report(uint64_t elapsedMs) override;
  // Once every torrent has finished: the status word waits for the resume data when each holds all its
  // wanted files; otherwise the download fails as a torrent failure.
  void OnTorrentFinished() override;
  void OnResumeDataNeeded() override;

  int32_t GetStatus() const { return m_status; }
  // The bytes the job downloads: the wanted bytes of its torrents.
  uint64_t GetTotalSize() const { return m_totalSize; }
  const std::filesystem::path& GetFolder() const { return m_folder; }

protected:
  // `view` and `session` are required; `folder` is the download folder (the session's folder).
  TorrentBasedDownloadFunctorBase(Strong<ITorrentBasedDownloadView> view, Strong<BitTorrent::ITorrentSession> session,
                                  std::filesystem::path folder);

  // The view's timer, with the job's Tick subscribed; false ("Can't create timer") when the job has one
  // already or the view makes none.
  bool CreateTimer();
  bool StartTimer(uint32_t periodMs);
  // Stops the timer, unsubscribes and drops it, and lets the exit command behave normally again.
  void LeaveTimer();
  // False ("Can't create space checker") when the folder cannot be checked.
  bool CreateSpaceChecker();
  // True when more than the reserve is free on the download's disk.
  bool HasSpaceReserve() const;

  // The end of a start: the space checker and the timer (unless the job made it already) are made, the
  // library wakes the main loop for the session's events, the speed limit holds from the first request on,
  // each torrent is watched and resumed, the timer ticks every `periodMs`, and the page learns that the
  // download started. False (timer left) when the checker or the timer cannot be made or started.
  bool RunTorrents(const std::vector<Strong<BitTorrent::ITorrent>>& torrents, uint32_t periodMs);

  // Drops the session (and with it the torrents nobody else holds): the job is over before it ran.
  void ReleaseSession();

  // Adds a torrent's wanted bytes to the job and listens to its events.
  void Watch(const Strong<BitTorrent::ITorrent>& torrent);
  // From now on the library wakes the main loop to poll the session as soon as it has events.
  void InstallAlertHandler();
  // Lets the session hand over its events (they reach the job), then asks for the resume data if due.
  void PollSession();

  // The speed management of a tick: chooses the download limit and applies it to the session.
  void ManageSpeed();
  // Whether this tick runs the speed management: while the download runs, and while the speed
  // management holds the session paused (it resumes it).
  bool NeedsSpeedManagement() const;
  // The limit in kilobytes per second, -1 for none, 0 to hold the download still. `pauseSession` asks to
  // hold the session paused until the next tick.
  virtual double ChooseDownloadLimitKB(double measuredKB, bool& pauseSession);
  // The limit while the game may run beside the download: prepatch_limit_active while the game's window
  // (the published game process) is in front, prepatch_limit_run while it runs, otherwise none (-1).
  static double GameAwareLimitKB();

  // Leaves the timer and completes the job (OnDownloadComplete).
  void Complete();
  // The download is complete and its resume data saved (the timer is left): the job's own completion.
  virtual void OnDownloadComplete() = 0;
  // The page was told of the failure that ended the job (`status`: kTorrentFailure, kAccessFailure or
  // kDiskSpaceFailure) and the timer is left.
  virtual void OnDownloadFailed(int32_t status) {}

  // Whether the status word still follows the torrents' events: no failure reported and not finished.
  bool IsRunning() const { return m_status == kWaiting || m_status == kDownloading || m_status == kActiveAgain; }
  void SetStatus(int32_t status) { m_status = status; }
  bool AnyTorrentInState(BitTorrent::LibraryState state) const;

  const Strong<ITorrentBasedDownloadView>& GetView() const { return m_view; }
  const Strong<BitTorrent::ITorrentSession>& GetSession() const { return m_session; }
  const Strong<Timer>& GetTimer() const { return m_timer; }
  const Strong<IDiskSpaceChecker>& GetSpaceChecker() const { return m_spaceChecker; }

private:
  // Sets the failure `status`, leaves the timer, tells the page and the job.
  void EndWithFailure(int32_t status);
  // Completes the job once every torrent has finished and the session saved the resume data.
  void CompleteWhenSaved();
  // Every torrent the job watches has finished.
  bool AllTorrentsFinished() const;

  Strong<ITorrentBasedDownloadView> m_view;
  Strong<BitTorrent::ITorrentSession> m_session;
  Strong<Timer> m_timer;
  Strong<IDiskSpaceChecker> m_spaceChecker;
  std::filesystem::path m_folder;
  uint32_t m_snapshotTick = 0;
  int32_t m_status = kWaiting;
  uint64_t m_totalSize = 0;
  uint64_t m_quietMs = 0;
  std::vector<Strong<TorrentState>> m_listeners;
  ReserveChannelRule m_reserveChannel;
  int32_t m_activeCount = 0;  // resumed minus paused torrents
  bool m_sessionHeld = false;
  bool m_resumeDataAsked = false;
  std::unique_ptr<Platform::MainLoopWaker> m_waker;
};

}  // namespace TorrentsBased
