#pragma once
// The launcher's cap on what one torrent uploads to other players.
//
// The library's own per-torrent upload limit also holds back the torrent's control traffic: a connection
// asks for upload quota in proportion to its whole upload rate, which includes the library's estimate of the
// acknowledgements of everything it receives (about 3% of the download rate). Capped at 1 MiB/s, a download
// of a few tens of MB/s sends its requests to peers and web seeds seconds late and stalls. So the cap is
// engaged only while the torrent really uploads payload near it, and then leaves room for the control
// traffic measured beside the payload; a download that nobody takes data from runs at full speed. The room
// includes the acknowledgement estimate, which takes no quota: while the torrent also downloads fast, its
// payload may pass the cap by that much (about 3% of the download rate).
//
// Threads: one caller (the session's refresh on the main thread).

namespace BitTorrent {

class UploadCap {
public:
  // `limit`: payload bytes per second; 0 or less: no cap.
  explicit UploadCap(int limit) : m_limit(limit) {}

  // The library limit to set, bytes per second; 0: none (disengaged, or no cap).
  int GetLibraryLimit() const { return m_libraryLimit; }
  bool IsEngaged() const { return m_engaged; }

  // Takes the upload rates just measured, in bytes per second: the payload alone and everything sent.
  // True when the library limit changed.
  bool Update(int payloadRate, int totalRate);

private:
  const int m_limit;
  bool m_engaged = false;
  int m_libraryLimit = 0;
};

}  // namespace BitTorrent
