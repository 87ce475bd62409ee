#pragma once
// The completion time-out of a torrent download: when every byte is loaded but the torrents do not report
// finishing within 300 s, the page is told once and offers a restart. A view feeds it every idle tick.
//
// Main thread only.

#include <cstdint>

namespace TorrentsBased {

class CompletionTimeout {
public:
  static constexpr uint64_t kTimeoutMs = 300000;

  // One tick of `elapsedMs`; `waiting`: every byte is loaded and the completion was not reported yet. True
  // once, on the tick that passes the time-out; a tick that is not waiting starts the count again.
  bool Advance(uint64_t elapsedMs, bool waiting)
  {
    if (!waiting || m_reported) {
      m_loadedForMs = 0;
      return false;
    }
    m_loadedForMs += elapsedMs;
    if (m_loadedForMs <= kTimeoutMs)
      return false;
    m_reported = true;
    return true;
  }

private:
  uint64_t m_loadedForMs = 0;
  bool m_reported = false;
};

}  // namespace TorrentsBased
