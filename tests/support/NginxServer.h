#pragma once
// nginx serving a folder on 127.0.0.1 (with Range support, which web seeds need), on a free port, with a
// configuration the object writes. It runs as a child process of the test until the object goes.

#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class NginxServer {
public:
  // `rateLimit`: nginx's limit_rate, bytes per second per request ("2m"); empty: none.
  explicit NginxServer(const std::filesystem::path& root, const std::string& rateLimit = {});

  uint16_t Port() const { return m_port; }
  // nginx accepts connections.
  bool IsReady() const { return m_ready; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

  // One line of the access log.
  struct Request {
    std::string uri;         // the path, decoded
    int status = 0;
    uint64_t bytesSent = 0;  // body bytes sent
  };
  // The requests answered so far, in the order nginx logged them.
  std::vector<Request> Requests() const;

private:
  TempFolder m_prefix;  // configuration, pid file, logs and nginx's temporary folders
  uint16_t m_port;
  std::unique_ptr<ChildProcess> m_process;
  bool m_ready = false;
};

}  // namespace TestSupport
