#pragma once
// A torrent of a TorrentSession over the library's torrent handle.
//
// Threads: the main thread only; the web-seed switches it posts run on the session's side thread.

#include "torrent/ITorrent.h"
#include "torrent/ITorrentSession.h"
#include "torrent/TorrentStatistics.h"
#include "torrent/UploadCap.h"
#include "torrent/WebSeedPolicy.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace BitTorrent {

namespace Detail {
class SideThread;
struct PeerOffer;
}

class Torrent final : public ITorrent {
public:
  // `uploadCap`: disengaged, as the handle was added. `webSeeds`: the URLs of the torrent's web seeds as
  // they were added (its own and the session's). `side`: the session's side thread, which takes the last peer
  // list, writes the torrent's log lines and switches its web seeds (the session, and so the thread, outlives
  // its torrents).
  Torrent(Strong<ITorrentSession> session, lt::torrent_handle handle, std::shared_ptr<const lt::torrent_info> info,
          std::filesystem::path fastResumeFile, UploadCap uploadCap, std::vector<std::string> webSeeds,
          const WebSeedFallback& webSeedFallback, Detail::SideThread& side);

  const std::string& GetName() const override { return m_name; }
  uint64_t GetWantedSize() const override { return m_wantedSize; }
  void CollectWantedFiles(std::vector<TorrentFileEntry>& list) const override;
  uint64_t SetWantedFiles(const std::vector<std::string>& names) override;
  // These four ask the library synchronously (they wait for its network thread): for tools and for the one
  // look at a finished torrent, not for a main loop's every tick (the session's totals and peers are that).
  LibraryState GetState() const override;
  bool GetProgress(TorrentProgress& out) const override;
  bool GetPeers(std::vector<PeerRecord>& list) const override;
  bool IsPaused() const override;
  void SetPaused(bool paused) override;
  void SetDownloadLimitKB(double kb) override;
  double GetDownloadLimitKB() const override;
  std::string GetErrorText() const override { return m_errorText; }
  void ClearError() override;
  void Subscribe(const Weak<ITorrentListener>& listener) override;
  void Unsubscribe(const ITorrentListener* listener) override;

  // For the session, tools and tests.
  const lt::torrent_handle& GetHandle() const { return m_handle; }
  const std::filesystem::path& GetFastResumeFile() const { return m_fastResumeFile; }

  // The session hands over each alert about this torrent.
  void HandleAlert(const lt::alert& alert);
  // The session's refresh hands over the torrent's current peers.
  void RecordPeers(const std::vector<PeerRecord>& peers) { m_statistics.Record(peers); }
  // The session's refresh hands over the upload rates just measured (bytes per second): payload and all.
  void CapUpload(int payloadRate, int totalRate);
  // The session's refresh hands over what the torrent's peers offer with the torrent's last status, at
  // `tick` (milliseconds): the web seeds serve or stand aside (see WebSeedPolicy).
  void ObserveSwarm(const Detail::PeerOffer& offer, const lt::torrent_status& status, uint32_t tick);

private:
  void SwitchWebSeeds(bool serve);
  // The caller's limit, held lower while the web-seed policy holds the rate.
  void ApplyDownloadLimit();
  void Finish();
  void Fail(TorrentError error, std::string text);
  template <class Call>
  void Raise(Call call);

  Strong<ITorrentSession> m_session;  // the handle is good only while its library session lives
  Detail::SideThread& m_side;
  lt::torrent_handle m_handle;
  std::shared_ptr<const lt::torrent_info> m_info;
  std::string m_name;
  uint64_t m_wantedSize;
  std::filesystem::path m_fastResumeFile;
  // The file priorities last set: the library applies them on its disk thread, after its own answers
  // would still show the old ones.
  std::vector<lt::download_priority_t> m_priorities;
  lt::typed_bitfield<lt::piece_index_t> m_wantedPieces;  // of m_priorities
  std::string m_errorText;
  TorrentStatistics m_statistics;
  UploadCap m_uploadCap;
  const std::vector<std::string> m_webSeeds;
  WebSeedPolicy m_webSeedPolicy;
  int m_downloadLimit = 0;  // bytes per second, as the caller set it (0: none)
  std::vector<Weak<ITorrentListener>> m_listeners;
};

}  // namespace BitTorrent
