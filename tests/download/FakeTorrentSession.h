#pragma once
// A torrent session and torrents without the library, for the download jobs' unit tests: the test decides
// what the session reports (totals, peers, resume data) and raises the torrents' events itself.

#include "torrent/ITorrentSession.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TorrentsBased::Fixtures {

class FakeTorrent final : public BitTorrent::ITorrent {
public:
  FakeTorrent(std::string name, std::vector<BitTorrent::TorrentFileEntry> files);

  const std::string& GetName() const override { return m_name; }
  uint64_t GetWantedSize() const override;
  void CollectWantedFiles(std::vector<BitTorrent::TorrentFileEntry>& list) const override;
  uint64_t SetWantedFiles(const std::vector<std::string>& names) override;
  BitTorrent::LibraryState GetState() const override { return m_state; }
  bool GetProgress(BitTorrent::TorrentProgress& out) const override;
  bool GetPeers(std::vector<BitTorrent::PeerRecord>& list) const override { return false; }
  bool IsPaused() const override { return m_paused; }
  void SetPaused(bool paused) override { m_paused = paused; }
  void SetDownloadLimitKB(double kb) override {}
  double GetDownloadLimitKB() const override { return -1; }
  std::string GetErrorText() const override { return {}; }
  void ClearError() override {}
  void Subscribe(const Weak<BitTorrent::ITorrentListener>& listener) override { m_listeners.push_back(listener); }
  void Unsubscribe(const BitTorrent::ITorrentListener* listener) override;

  // Calls every live listener, as the session's Poll() would.
  void Raise(const std::function<void(BitTorrent::ITorrentListener&)>& event);
  // Reports the library state `state` and remembers it.
  void ReportState(BitTorrent::LibraryState state);
  void Finish();

  BitTorrent::LibraryState m_state = BitTorrent::LibraryState::kDownloading;
  bool m_paused = true;
  std::vector<std::string> m_wantedNames;  // the last SetWantedFiles; empty before

private:
  std::string m_name;
  std::vector<BitTorrent::TorrentFileEntry> m_files;
  std::vector<bool> m_wanted;
  std::vector<Weak<BitTorrent::ITorrentListener>> m_listeners;
};

class FakeTorrentSession final : public BitTorrent::ITorrentSession {
public:
  // AddTorrent answers the torrent registered under the torrent file's name, or null.
  Strong<BitTorrent::ITorrent> AddTorrent(const std::filesystem::path& torrentFile,
                                       const std::filesystem::path& savePath) override;
  Strong<BitTorrent::ITorrent> AddTorrent(const std::filesystem::path& torrentFile) override;
  // AddTorrent, then the torrent's SetWantedFiles.
  Strong<BitTorrent::ITorrent> AddTorrentWanting(const std::filesystem::path& torrentFile,
                                              const std::filesystem::path& savePath,
                                              const std::vector<std::string>& wanted) override;
  bool GetTotals(BitTorrent::SessionTotals& out) const override;
  bool GetPeers(std::vector<BitTorrent::PeerRecord>& list) const override;
  void InstallAlertHandler(std::function<void()> wake) override { m_wake = std::move(wake); }
  void Poll() override { ++m_polls; }
  void SetDownloadLimitKB(double kb) override { m_limits.push_back(kb); }
  bool IsPaused() const override { return m_paused; }
  void Pause() override;
  void Resume() override;
  void SaveResumeData() override { ++m_saveRequests; }
  bool GetFlag() const override { return m_resumeDataSaved; }

  std::map<std::string, Strong<FakeTorrent>> m_torrents;  // by torrent file name
  std::vector<std::filesystem::path> m_added;             // the torrent files added, in order
  BitTorrent::SessionTotals m_totals;
  bool m_fresh = true;
  std::vector<BitTorrent::PeerRecord> m_peers;
  std::function<void()> m_wake;
  int m_polls = 0;
  std::vector<double> m_limits;  // every SetDownloadLimitKB
  bool m_paused = false;
  int m_pauses = 0;
  int m_resumes = 0;
  int m_saveRequests = 0;
  bool m_resumeDataSaved = false;
};

}  // namespace TorrentsBased::Fixtures
