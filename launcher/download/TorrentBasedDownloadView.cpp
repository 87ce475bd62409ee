/*
 * Turns the state of a torrent download into page events. Most methods send one fixed event;
 * progress and peer reports first convert their figures to strings, because event arguments travel
 * as text. A progress report also records whether all bytes are loaded, and the idle tick later
 * reads that flag to decide whether the wait for completion may time out.
 */
#include "launcher/download/TorrentBasedDownloadView.h"

#include "launcher/states/IMainWindow.h"

#include <algorithm>
#include <string>

namespace Downloading {

void IDownloadView::OnProgress(const BitTorrent::SessionTotals& totals, uint64_t totalSize)
{
  // Integer division rounds down, so 1999 of 2000 bytes gives 99 and 100 appears only once
  // everything is loaded. An empty download reports 0 instead of dividing by zero.
  const uint64_t percent = totalSize == 0 ? 0 : totals.loaded * 100 / totalSize;
  // The page takes 32-bit counters: larger counts are shown modulo 2^32, as the page always got them.
  PostEvent("Downloader.OnProgress", {std::to_string(uint32_t(percent)), std::to_string(uint32_t(totals.loaded)),
                                      std::to_string(uint32_t(totalSize)), std::to_string(totals.downloadRate),
                                      std::to_string(totals.uploadRate), std::to_string(uint32_t(totals.uploaded))});
  // Gets the full 64-bit counts, so the comparison does not suffer from the cut to 32 bits above.
  SetAllLoaded(totals.loaded, totalSize);
}

}  // namespace Downloading

namespace TorrentsBased {

void TorrentBasedDownloadViewBase::OnUncorrectableError()
{
  PostEvent("Downloader.OnUncorrectableError");
}

void TorrentBasedDownloadViewBase::OnDiskSpaceError()
{
  PostEvent("Launcher.OnDiskSpaceError");
}

void TorrentBasedDownloadViewBase::OnAccessRightsError()
{
  PostEvent("Launcher.OnAccessRightsError");
}

void TorrentBasedDownloadViewBase::OnChecking()
{
  PostEvent("Downloader.OnChecking");
}

void TorrentBasedDownloadViewBase::OnConnecting()
{
  PostEvent("Downloader.OnConnecting");
}

void TorrentBasedDownloadViewBase::OnPeersInfo(const std::vector<BitTorrent::PeerRecord>& peers)
{
  // The peers that gave the most come first.
  std::vector<const BitTorrent::PeerRecord*> sorted;
  for (const BitTorrent::PeerRecord& peer : peers)
    sorted.push_back(&peer);
  // Peers with equal counts keep the order in which they were passed in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const BitTorrent::PeerRecord* a, const BitTorrent::PeerRecord* b) {
    return a->downloaded > b->downloaded;
  });
  // Without the minimum, a short list would be padded with null pointers that the loop below
  // dereferences: 3 peers stay 3, 50 become 20.
  sorted.resize(std::min(sorted.size(), kMaxPeersShown));
  std::vector<std::string> args;
  for (const BitTorrent::PeerRecord* peer : sorted) {
    args.push_back(peer->address);
    args.push_back(std::to_string(uint32_t(peer->downloaded)));
    args.push_back(std::to_string(peer->downloadRate));
    args.push_back(std::to_string(uint32_t(peer->uploaded)));
    args.push_back(std::to_string(peer->uploadRate));
  }
  PostEvent("Downloader.OnPeersInfo", args);
}

void TorrentBasedDownloadViewBase::OnPeersLost()
{
  PostEvent("Downloader.OnPeersLost");
}

void TorrentBasedDownloadViewBase::SetWindowDownloading(bool downloading)
{
  GetWindow()->SetExitTerminates(downloading);
}

void TimedCompletionDownloadView::OnIdle(uint64_t elapsedMs)
{
  if (m_completionTimeout.Advance(elapsedMs, MayTimeOut() && IsAllLoaded() && !m_completionReported))
    OnCompletionTimeout();
}

}  // namespace TorrentsBased
