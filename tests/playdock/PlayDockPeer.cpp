/*
 * Plays the server end of PlayDock's packet socket for the tests. The constructor starts to
 * listen, Accept takes a client from that listener, and sending and receiving then work on this
 * client. Messages are split by the launcher's own SplitMessage and joined again up to the last
 * fragment, while single packets pass unchanged.
 */
#include "tests/playdock/PlayDockPeer.h"

#include "launcher/playdock/PacketFraming.h"
#include "platform/LocalSocket.h"

#include <poll.h>
#include <sys/socket.h>

namespace PlayDockTest {

PlayDockPeer::PlayDockPeer(std::string path) : m_path(std::move(path)), m_listener(Platform::ListenSeqPacket(m_path)) {}

bool PlayDockPeer::Accept(int timeoutMs)
{
  pollfd wait = {m_listener.Get(), POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) <= 0)
    return false;
  // A client accepted later takes the place of the current one.
  m_client.Reset(accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  return bool(m_client);
}

std::optional<std::string> PlayDockPeer::ReceivePacket(int timeoutMs)
{
  pollfd wait = {m_client.Get(), POLLIN, 0};
  if (!m_client || poll(&wait, 1, timeoutMs) <= 0)
    return std::nullopt;
  std::string buffer(65536, '\0');
  // On a SOCK_SEQPACKET socket one recv returns one packet.
  const ssize_t length = recv(m_client.Get(), buffer.data(), buffer.size(), 0);
  if (length <= 0)
    return std::nullopt;
  buffer.resize(size_t(length));
  return buffer;
}

std::optional<std::string> PlayDockPeer::ReceiveMessage(int timeoutMs)
{
  std::string message;
  for (;;) {
    // The time-out applies to each packet, not to the whole message.
    std::optional<std::string> packet = ReceivePacket(timeoutMs);
    if (!packet || packet->size() < PDInterCom::kPacketHeaderSize)
      return std::nullopt;
    const uint8_t kind = uint8_t((*packet)[1]);
    if (kind == PDInterCom::kKindHello)
      continue;
    message += packet->substr(PDInterCom::kPacketHeaderSize);
    if (kind == PDInterCom::kKindLast)
      return message;
  }
}

bool PlayDockPeer::SendPacket(const std::string& packet)
{
  // MSG_NOSIGNAL turns a closed client into false instead of a SIGPIPE that ends the test.
  return m_client && send(m_client.Get(), packet.data(), packet.size(), MSG_NOSIGNAL) == ssize_t(packet.size());
}

bool PlayDockPeer::SendMessage(const std::string& text)
{
  for (const std::string& packet : PDInterCom::SplitMessage(text))
    if (!SendPacket(packet))
      return false;
  return true;
}

}  // namespace PlayDockTest
