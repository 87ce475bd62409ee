#pragma once
// The launcher's torrent session over one library session.
//
// Threads: see ITorrentSession; everything here belongs to the main thread, but the peer lists and what
// the peers offer, which the side thread fetches (Detail::SideThread) and hands over through SideResults, and
// the resume files, which the side thread writes.

#include "torrent/ITorrentSession.h"
#include "torrent/detail/LibraryRecords.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace BitTorrent {

class Torrent;
namespace Detail {
class SideThread;
}

class TorrentSession final : public ITorrentSession {
public:
  TorrentSession(std::unique_ptr<lt::session> session, TorrentConfig config, std::filesystem::path folder,
                 int uploadLimit);
  ~TorrentSession() override;

  Strong<ITorrent> AddTorrent(const std::filesystem::path& torrentFile,
                              const std::filesystem::path& savePath) override;
  Strong<ITorrent> AddTorrent(const std::filesystem::path& torrentFile) override;
  Strong<ITorrent> AddTorrentWanting(const std::filesystem::path& torrentFile, const std::filesystem::path& savePath,
                                     const std::vector<std::string>& wanted) override;
  bool GetTotals(SessionTotals& out) const override;
  bool GetPeers(std::vector<PeerRecord>& list) const override;
  void InstallAlertHandler(std::function<void()> wake) override;
  void Poll() override;
  void SetDownloadLimitKB(double kb) override;
  bool IsPaused() const override;
  void Pause() override;
  void Resume() override;
  void SaveResumeData() override;
  bool GetFlag() const override;

  // For tools and tests.
  lt::session& GetLibrarySession() { return *m_session; }

private:
  // `wanted`: the files wanted from the start; null: every file.
  Strong<ITorrent> Add(const std::filesystem::path& torrentFile, const std::filesystem::path& savePath,
                       const std::vector<std::string>* wanted);
  Strong<Torrent> FindTorrent(const lt::torrent_handle& handle) const;
  void HandleAlert(const lt::alert& alert);
  void OnStatusUpdate(const lt::state_update_alert& update);
  void OnResumeDataAnswered();
  std::vector<Strong<Torrent>> LiveTorrents() const;
  void Checkpoint();
  void Refresh();
  void RequestStatus();
  void RequestPeerLists();
  void ApplyPeerLists();
  // Hands the resume data of an answer to the side thread, which writes the file.
  void WriteResumeFileAside(const std::filesystem::path& file, const lt::add_torrent_params& resumeData);

  // What the side thread hands back: the peer lists it fetched, waiting for the main thread's next poll, and
  // how many resume files it has still to write.
  struct SideResults {
    std::mutex lock;
    std::function<void()> wake;  // the owner's wake (InstallAlertHandler)
    bool ready = false;
    struct TorrentPeers {
      lt::torrent_handle handle;
      std::vector<PeerRecord> records;
      Detail::PeerOffer offer;
    };
    std::vector<TorrentPeers> lists;
    int resumeWritesPending = 0;
  };

  std::unique_ptr<lt::session> m_session;
  const TorrentConfig m_config;
  const std::filesystem::path m_folder;
  const int m_uploadLimit;

  std::map<lt::torrent_handle, Weak<Torrent>> m_torrents;
  // The last status the library sent of each torrent (it sends only the torrents that changed).
  std::map<lt::torrent_handle, lt::torrent_status> m_statuses;
  SessionTotals m_totals;  // its tick is the creation tick until data arrives (see GetTotals)
  std::map<std::pair<std::string, uint16_t>, PeerRecord> m_peers;
  uint32_t m_lastStatusRequest;  // tick

  int m_downloadLimit = 0;  // bytes per second; 0: unlimited
  bool m_paused = false;    // as Pause, Resume and SaveResumeData left the library session
  uint32_t m_lastCheckpoint;        // tick
  int m_pendingResumeData = 0;      // requests of checkpoints and of the stop not yet answered
  bool m_stopping = false;          // SaveResumeData was called
  bool m_resumeDataSaved = false;
  bool m_polling = false;
  bool m_peerListsRequested = false;  // until their answer is applied

  std::shared_ptr<SideResults> m_sideResults = std::make_shared<SideResults>();
  // Destroyed first (see ~TorrentSession): its last jobs still use the library session.
  std::unique_ptr<Detail::SideThread> m_side;
};

}  // namespace BitTorrent
