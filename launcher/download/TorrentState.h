#pragma once
// The listener of one torrent of a torrent-based download: it remembers the torrent's last library state
// (the job asks whether any of its torrents is checking), whether it finished, and the torrent itself (the
// job asks whether a finished torrent holds every wanted file), and passes the torrent's events to the job.
// Made when the job adds the torrent, which "torrents.log" records.
//
// Main thread only (the session raises the torrent's events from its Poll()).

#include "torrent/ITorrent.h"

#include <optional>

namespace TorrentsBased {

class ITorrentBasedDownloadFunctor;

class TorrentState final : public BitTorrent::ITorrentListener {
public:
  // Subscribes to `torrent` and writes "Starting downloading torrent: <name>" to "torrents.log". The job is
  // held weakly: it owns this listener.
  TorrentState(const Strong<BitTorrent::ITorrent>& torrent, const Weak<ITorrentBasedDownloadFunctor>& job);

  // The library state last reported; none before the first report.
  std::optional<BitTorrent::LibraryState> GetLastState() const { return m_lastState; }
  bool HasFinished() const { return m_finished; }
  // The torrent; null once nobody holds it (the torrent is held weakly: the job decides how long it lives).
  Strong<BitTorrent::ITorrent> GetTorrent() const { return m_torrent.Lock(); }

  void OnTorrentState(BitTorrent::LibraryState state) override;
  void OnTorrentPaused() override;
  void OnTorrentResumed() override;
  void OnTorrentFinished() override;
  void OnTorrentError(BitTorrent::TorrentError error) override;

private:
  Weak<BitTorrent::ITorrent> m_torrent;
  Weak<ITorrentBasedDownloadFunctor> m_job;
  std::optional<BitTorrent::LibraryState> m_lastState;
  bool m_finished = false;
};

}  // namespace TorrentsBased
