#pragma once
// Ports on 127.0.0.1 for the tests' servers.

#include <cstdint>

namespace TestSupport {

// A port on 127.0.0.1 that was free a moment ago (nothing listens on it unless someone took it since).
uint16_t FreeLocalPort();
// True once something accepts connections on 127.0.0.1:port, false after `timeoutMs`.
bool WaitForListener(uint16_t port, int timeoutMs = 10000);

}  // namespace TestSupport
