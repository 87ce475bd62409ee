#pragma once
// The listener of one torrent of a torrent-based download: it remembers the torrent's last library state
// (the job asks whether any of its torrents is checking) and passes the torrent's events to the job. Made
// when the job adds the torrent, which "torrents.log" records.
//
// Main thread only (the session raises the torrent's events from its Poll()).

#include "torrent/ITorrent.h"

namespace TorrentsBased {

class ITorrentBasedDownloadFunctor;

class TorrentState final : public BitTorrent::ITorrentListener {
public:
  // Subscribes to `torrent` and writes "Starting downloading torrent: <name>" to "torrents.log". The job is
  // held weakly: it owns this listener.
  TorrentState(const Strong<BitTorrent::ITorrent>& torrent, const Weak<ITorrentBasedDownloadFunctor>& job);

  // The library state last reported, -1 before the first report.
  int GetLastState() const { return m_lastState; }
  bool HasFinished() const { return m_finished; }

  void OnTorrentState(int libraryState) override;
  void OnTorrentPaused() override;
  void OnTorrentResumed() override;
  void OnTorrentFinished() override;
  void OnTorrentError(BitTorrent::TorrentError error) override;

private:
  Weak<ITorrentBasedDownloadFunctor> m_job;
  int m_lastState = -1;
  bool m_finished = false;
};

}  // namespace TorrentsBased
