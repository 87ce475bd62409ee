/*
 * Widens a line and writes it under one lock, flushing each time; without a stream the line is
 * dropped.
 */
#include "torrent/TorrentLog.h"

#include "io/Logs.h"
#include "nstl/StrProc.h"

#include <mutex>
#include <ostream>
#include <string>

namespace BitTorrent {

void WriteTorrentLog(std::string_view line)
{
  static std::mutex s_lock;
  std::lock_guard lock(s_lock);
  if (std::wostream* log = OpenLog(L"torrents.log"))
    *log << StrProc::AnsiToWide(line) << std::endl;
}

}  // namespace BitTorrent
