#pragma once
// The update server's address, copied by value into every server client.

#include <cstdint>
#include <string>

struct ServerConfig {
  std::string host;  // host name or dotted address
  std::string path;  // prefix of every requested file name, used verbatim (well formed when it begins and ends with "/")
  uint16_t port = 0;
  int32_t timeout = 0;  // idle limit of one request in milliseconds; a negative value never expires
};
