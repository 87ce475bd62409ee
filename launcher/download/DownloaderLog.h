#pragma once
// "launcher-downloader.log": the speed management's record of what it measured and chose, written only
// while the configuration key logEnabled is true (a support switch). The file lies in the working folder
// and every line is appended on its own (opened, written, closed), stamped "[hh:mm:ss] " in UTC with the
// hours, minutes and seconds padded with blanks to two places.
//
// Main thread only.

#include <ctime>
#include <string>
#include <string_view>

namespace TorrentsBased {

inline constexpr char kDownloaderLogName[] = "launcher-downloader.log";

// Appends `line` (UTF-8, without the line end) when logging is enabled.
void WriteDownloaderLog(std::string_view line);

// The line as the log holds it, stamped with the UTC time of `when`, line end included.
std::string DownloaderLogLine(std::string_view line, std::time_t when);

}  // namespace TorrentsBased
