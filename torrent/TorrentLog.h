#pragma once
// "torrents.log", the download log in the logs folder of the process (io/Logs.h): each line after the
// time stamp of the process's logs.
//
// Threads: any (the log's stream is shared; each line is one write).

#include <string_view>

namespace BitTorrent {

// `line` is UTF-8 text without the line end.
void WriteTorrentLog(std::string_view line);

}  // namespace BitTorrent
