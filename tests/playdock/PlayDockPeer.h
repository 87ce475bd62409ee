#pragma once
// PlayDock's end of the pipe for the tests: a SOCK_SEQPACKET socket at a path, one client at a time,
// packets sent and received as they are, so that a test can script PlayDock exactly (also badly).
//
// Test thread only.

#include "io/UniqueFd.h"

#include <optional>
#include <string>
#include <vector>

namespace PlayDockTest {

class PlayDockPeer {
public:
  explicit PlayDockPeer(std::string path);

  bool IsListening() const { return bool(m_listener); }
  // Waits for a client; false when none came within `timeoutMs`.
  bool Accept(int timeoutMs = 5000);
  // The next packet from the client, whole; nothing on time-out or when the client closed.
  std::optional<std::string> ReceivePacket(int timeoutMs = 5000);
  // The next message from the client, joined from its fragments (the hello packet is skipped).
  std::optional<std::string> ReceiveMessage(int timeoutMs = 5000);
  bool SendPacket(const std::string& packet);
  // The message as kind-2 packets of the protocol (split as the launcher splits).
  bool SendMessage(const std::string& text);
  void CloseClient() { m_client.Reset(); }
  void StopListening() { m_listener.Reset(); }

private:
  std::string m_path;
  IO::UniqueFd m_listener;
  IO::UniqueFd m_client;
};

}  // namespace PlayDockTest
