#pragma once
// What `krtool download` shows of a download: the page events of the download job as lines on standard
// error, and the progress (percent, bytes, speed, peers) as a bar redrawn in place on a terminal, or as a
// line per report when standard output is not one.
//
// Main thread only.

#include "tools/krtool/HeadlessWindow.h"
#include "torrent/TorrentRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KrTool {

// A main window without a screen: the job's views post their page events here.
class ConsoleWindow final : public HeadlessWindow {
public:
  using HeadlessWindow::PostEvent;
  bool PostEvent(const std::string& name, const std::vector<std::string>& args) override;
  bool CallArray(const std::string& function, const std::vector<std::string>& args) override;
  bool CallPositional(const std::string& function, const std::vector<std::string>& args) override;

  // The peers of the last "Downloader.OnPeersInfo".
  size_t GetPeerCount() const { return m_peerCount; }

private:
  size_t m_peerCount = 0;
};

// Draws the progress: the totals are the session's (64-bit), `total` the bytes to download.
void ShowProgress(const BitTorrent::SessionTotals& totals, uint64_t total, size_t peers);
// Ends the progress display (a bar ends its line).
void EndProgress();

}  // namespace KrTool
