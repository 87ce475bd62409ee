#pragma once
// Debian's opentracker, the BitTorrent tracker a publisher runs, on 127.0.0.1 at a free port (HTTP and UDP)
// as a child process of the test. Debian builds it with a whitelist: it answers only for the info hashes
// given (`krtool torrent hash` prints them).

#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class OpenTracker {
public:
  // `infoHashes`: 40 hexadecimal digits each.
  explicit OpenTracker(const std::vector<std::string>& infoHashes);

  // opentracker accepts connections.
  bool IsReady() const { return m_ready; }
  std::string AnnounceUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/announce"; }

private:
  TempFolder m_folder;  // the tracker's root (it changes into it, or chroots there when run as root)
  uint16_t m_port;
  std::unique_ptr<ChildProcess> m_process;
  bool m_ready = false;
};

}  // namespace TestSupport
