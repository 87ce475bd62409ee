#pragma once
// "launcher-downloader.log": the speed management's record of what it measured and chose, written only
// while the configuration key logEnabled is true (a support switch).
//
// Main thread only.

#include <string_view>

namespace TorrentsBased {

// Appends `line` (UTF-8, without the line end) when logging is enabled.
void WriteDownloaderLog(std::string_view line);

}  // namespace TorrentsBased
