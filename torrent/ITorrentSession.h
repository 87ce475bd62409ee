#pragma once
// A BitTorrent session with the launcher's settings: one per download job.
//
// Threads: the main thread calls everything (Poll checks it in builds with thread checks). The library
// runs its own network and disk threads, the session a side thread for what would make the main loop wait
// (peer lists, log lines, resume files); the wake callback of InstallAlertHandler runs on any of them.

#include "basic/RefCounter.h"
#include "torrent/ITorrent.h"
#include "torrent/TorrentConfig.h"
#include "torrent/TorrentRecords.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace BitTorrent {

class ITorrentSession : public RefCounter {
public:
  // Adds a torrent saving into `savePath`, after checking that its files can be placed there. Null when
  // the torrent file does not load or the check fails. A torrent already in the session is answered with
  // its existing torrent. A fast-resume file of the torrent in the session folder spares the check of
  // what is already on disk. Torrents start paused and auto-managed: the library's queue starts them.
  virtual Strong<ITorrent> AddTorrent(const std::filesystem::path& torrentFile,
                                      const std::filesystem::path& savePath) = 0;
  // Adds a torrent saving into the session folder.
  virtual Strong<ITorrent> AddTorrent(const std::filesystem::path& torrentFile) = 0;
  // Adds a torrent as AddTorrent(torrentFile, savePath) does, wanting only the files `wanted` names (as
  // ITorrent::SetWantedFiles) from the start. A wanted list set after the add reaches the library's piece
  // picker only once its disk thread has taken it, and a torrent the queue started meanwhile has its web
  // seeds fetch every file.
  virtual Strong<ITorrent> AddTorrentWanting(const std::filesystem::path& torrentFile,
                                             const std::filesystem::path& savePath,
                                             const std::vector<std::string>& wanted) = 0;

  // Copies the totals of the last refresh. Their tick is that of the last refresh that saw data arrive (the
  // session's creation before any did); true while that tick is at most 2000 ms old, so a download that
  // gets nothing goes stale although its rates and peers are still refreshed.
  virtual bool GetTotals(SessionTotals& out) const = 0;
  // Appends the peers of the last refresh; false when there are none.
  virtual bool GetPeers(std::vector<PeerRecord>& list) const = 0;

  // From now on the library calls `wake` (on its own thread) whenever alerts wait; `wake` must only ask
  // the main loop to call Poll() soon.
  virtual void InstallAlertHandler(std::function<void()> wake) = 0;
  // The main loop's entry, from the owner's timer or after a wake: handles the waiting alerts (torrent
  // events, resume data, status updates), asks the library for the torrents' status every 1000 ms (the
  // answer, an alert, refreshes the totals and peers on a later poll, so the main loop never waits for the
  // library's thread for it) and, until SaveResumeData, asks for the resume data of changed torrents every
  // TorrentConfig::resumeCheckpointMs.
  virtual void Poll() = 0;

  // Session download limit in kilobytes per second; 0 or less: unlimited.
  virtual void SetDownloadLimitKB(double kb) = 0;
  virtual bool IsPaused() const = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;

  // Stops the session (pauses it) and asks every torrent to save its resume data into its ".fastresume"
  // file; Poll() takes the answers and a thread of the session writes the files.
  virtual void SaveResumeData() = 0;
  // True once every request of SaveResumeData has been answered and every file written (or failed).
  virtual bool GetFlag() const = 0;
};

// Creates a session over `sessionFolder` (where the ".fastresume" files live and where AddTorrent
// without a save path saves). `uploadLimit` is each torrent's upload limit in bytes per second (0 or less:
// unlimited). Null when the folder does not exist or the library fails.
Strong<ITorrentSession> CreateTorrentSession(const TorrentConfig& config,
                                             const std::filesystem::path& sessionFolder, int uploadLimit);

}  // namespace BitTorrent
