#pragma once
// One torrent of a torrent session, and the listener that hears its events.
//
// Threads: the main thread only. Events are raised from the session's Poll().

#include "basic/RefCounter.h"
#include "torrent/TorrentRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BitTorrent {

// Why a torrent stopped with an error.
enum class TorrentError {
  kDiskFull,      // a write found no space left on the device
  kAccessDenied,  // the system refused to open or write a file
  kOther,         // any other file or torrent error; the text is in GetErrorText()
};

// The library's state of a torrent, as the listener's OnTorrentState and ITorrent::GetState report it. The
// library may add states: a value outside these is possible and means an unknown state.
enum class LibraryState : int {
  kGone = -1,  // the torrent left the session (GetState only)
  kQueuedForChecking = 0,  // no longer reported
  kCheckingFiles = 1,
  kDownloadingMetadata = 2,
  kDownloading = 3,
  kFinished = 4,
  kSeeding = 5,
  kAllocating = 6,  // no longer reported
  kCheckingResumeData = 7,
};

// Every wanted file is on disk: the torrent has finished or seeds.
constexpr bool HasAllWanted(LibraryState state)
{
  return state == LibraryState::kFinished || state == LibraryState::kSeeding;
}

// Receives a torrent's events. Counted through a virtual base so that a job object can be a listener
// besides being whatever else it is. Subscribers are held weakly.
class ITorrentListener : public virtual RefCounter {
public:
  virtual void OnTorrentState(LibraryState state) {}
  virtual void OnTorrentPaused() {}
  virtual void OnTorrentResumed() {}
  // Every wanted file is complete; "torrents.log" already holds the torrent's statistics.
  virtual void OnTorrentFinished() {}
  // Raised once, for the error that stopped the torrent.
  virtual void OnTorrentError(TorrentError error) {}
};

class ITorrent : public RefCounter {
public:
  // The torrent's name (its folder name for a torrent of a folder).
  virtual const std::string& GetName() const = 0;
  // Bytes still wanted: the payload size less the files SetWantedFiles dropped. Pad entries never count.
  virtual uint64_t GetWantedSize() const = 0;

  // Appends every file whose priority is above 0 (pad entries are never listed).
  virtual void CollectWantedFiles(std::vector<TorrentFileEntry>& list) const = 0;
  // Every file whose path, or whose path without its first folder, is in `names` is wanted; every other
  // file is not. Returns the bytes still wanted.
  virtual uint64_t SetWantedFiles(const std::vector<std::string>& names) = 0;

  // kGone when the torrent is gone.
  virtual LibraryState GetState() const = 0;
  // False when the torrent is gone.
  virtual bool GetProgress(TorrentProgress& out) const = 0;
  // Appends the torrent's connected peers; false when the torrent is gone.
  virtual bool GetPeers(std::vector<PeerRecord>& list) const = 0;

  virtual bool IsPaused() const = 0;
  virtual void SetPaused(bool paused) = 0;
  // Kilobytes per second: |kb| <= 0.0001 pauses the torrent; otherwise a paused torrent resumes, limited
  // to kb x 1024 bytes per second, or unlimited when kb is negative.
  virtual void SetDownloadLimitKB(double kb) = 0;
  // 0 while paused, the limit in kilobytes per second while limited, -1 when unlimited.
  virtual double GetDownloadLimitKB() const = 0;

  // The error that stopped the torrent; empty when none.
  virtual std::string GetErrorText() const = 0;
  // Recovers from the error once its cause is gone (space freed on a full disk): clears the library's
  // error and upload mode and resumes the torrent; the next error is raised again.
  virtual void ClearError() = 0;

  virtual void Subscribe(const Weak<ITorrentListener>& listener) = 0;
  virtual void Unsubscribe(const ITorrentListener* listener) = 0;
};

}  // namespace BitTorrent
