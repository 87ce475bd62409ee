#pragma once
// The torrent session of a launcher download job: the listen ports 6968-6978, the built-in download hosts
// (string 147) as web seeds of every torrent, the per-torrent upload limit of the key uploadLimit, and the
// key torrentLocalOnly that keeps the session on this machine (tests, demos).
//
// Main thread only (reads configuration keys).

#include "torrent/ITorrentSession.h"
#include "torrent/TorrentConfig.h"

#include <filesystem>

namespace TorrentsBased {

BitTorrent::TorrentConfig MakeDownloadConfig();

// A session over `folder` (where the fast-resume files live), made with its parents when missing (a new
// installation has no "Patches/" yet); none when it cannot be made or the library fails.
Strong<BitTorrent::ITorrentSession> CreateDownloadSession(const std::filesystem::path& folder);

}  // namespace TorrentsBased
