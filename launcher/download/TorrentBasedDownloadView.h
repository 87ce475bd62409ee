#pragma once
// The page events shared by the torrent-based downloads (patches, the launcher's files, repair packages):
// progress, peers, checking and connecting notices, and the disk-space and access-rights failures. Each
// job's view adds its timer and its own start, completion and torrent-error events.
//
// Main thread only.

#include "launcher/download/CompletionTimeout.h"
#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"
#include "torrent/TorrentRecords.h"

#include <cstdint>
#include <vector>

namespace Downloading {

// A view that shows a download's progress.
class IDownloadView : public IView {
public:
  using IView::IView;

  // "Downloader.OnProgress" with the percent done, the bytes loaded and the total (low 32 bits each), the
  // download and upload rates and the bytes uploaded (low 32 bits); then SetAllLoaded.
  void OnProgress(const BitTorrent::SessionTotals& totals, uint64_t totalSize);

  // Told after each progress report whether every byte of the download is loaded.
  virtual void SetAllLoaded(uint64_t loaded, uint64_t total) = 0;
};

}  // namespace Downloading

namespace TorrentsBased {

class ITorrentBasedDownloadView : public Downloading::IDownloadView {
public:
  using IDownloadView::IDownloadView;

  virtual void OnStart() = 0;
  virtual void OnComplete() = 0;
  // "Downloader.OnUncorrectableError".
  virtual void OnUncorrectableError() = 0;
  // "Launcher.OnDiskSpaceError".
  virtual void OnDiskSpaceError() = 0;
  // "Launcher.OnAccessRightsError".
  virtual void OnAccessRightsError() = 0;
  // Every tick that does not end the job, with the milliseconds since the previous one.
  virtual void OnIdle(uint64_t elapsedMs) = 0;
  // "Downloader.OnChecking": the torrents' files are being checked.
  virtual void OnChecking() = 0;
  // "Downloader.OnConnecting".
  virtual void OnConnecting() = 0;
  // "Downloader.OnPeersInfo": five arguments per peer (address, bytes received, receive rate, bytes sent,
  // send rate) for the first 20 of `peers`.
  virtual void OnPeersInfo(const std::vector<BitTorrent::PeerRecord>& peers) = 0;
  // "Downloader.OnPeersLost": no fresh totals for a long time.
  virtual void OnPeersLost() = 0;
  // While set, the exit command ends the process at once.
  virtual void SetWindowDownloading(bool downloading) = 0;
  virtual void OnTorrentError() = 0;
};

class TorrentBasedDownloadViewBase : public ITorrentBasedDownloadView {
public:
  // The most peers one "Downloader.OnPeersInfo" lists.
  static constexpr size_t kMaxPeersShown = 20;

  using ITorrentBasedDownloadView::ITorrentBasedDownloadView;

  void SetAllLoaded(uint64_t loaded, uint64_t total) override { m_allLoaded = loaded == total; }
  void OnUncorrectableError() override;
  void OnDiskSpaceError() override;
  void OnAccessRightsError() override;
  void OnIdle(uint64_t elapsedMs) override {}
  void OnChecking() override;
  void OnConnecting() override;
  void OnPeersInfo(const std::vector<BitTorrent::PeerRecord>& peers) override;
  void OnPeersLost() override;
  void SetWindowDownloading(bool downloading) override;

protected:
  bool IsAllLoaded() const { return m_allLoaded; }

private:
  bool m_allLoaded = false;
};

// The base of the views whose page offers a restart when the completion does not come: when every byte is
// loaded but the torrents do not report finishing within 300 s, OnCompletionTimeout is called once.
class TimedCompletionDownloadView : public TorrentBasedDownloadViewBase {
public:
  using TorrentBasedDownloadViewBase::TorrentBasedDownloadViewBase;

  void OnIdle(uint64_t elapsedMs) override;

protected:
  // The view's completion event was sent: no time-out after it.
  void MarkCompletionReported() { m_completionReported = true; }
  // Whether the time-out runs at all now (the loaded bytes aside).
  virtual bool MayTimeOut() const { return true; }
  // The page's event for the time-out.
  virtual void OnCompletionTimeout() = 0;

private:
  CompletionTimeout m_completionTimeout;
  bool m_completionReported = false;
};

}  // namespace TorrentsBased
