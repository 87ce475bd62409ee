/*
 * Cuts outgoing messages into packets and joins received packets back into messages. Both
 * directions share one header layout, written by MakePacket and decoded by Accept. The assembler
 * keeps its partial message between calls, so packets must reach it in order, and Take belongs
 * right after a Complete result.
 */
#include "launcher/playdock/PacketFraming.h"

#include <algorithm>

namespace PDInterCom {
namespace {

void AppendLittleEndian(std::string& out, uint32_t value, size_t bytes)
{
  for (size_t i = 0; i < bytes; ++i)
    out += char((value >> (8 * i)) & 0xFF);
}

// The size field holds 16 bits, so a payload must stay below 65536 bytes; a 300-byte payload gives
// the size bytes 2C 01.
std::string MakePacket(uint8_t kind, std::string_view payload)
{
  std::string packet;
  packet.reserve(kPacketHeaderSize + payload.size());
  packet += char(kPacketVersion);
  packet += char(kind);
  AppendLittleEndian(packet, uint32_t(payload.size()), 2);
  packet.append(payload);
  return packet;
}

}  // namespace

std::string MakeHelloPacket(const HelloRecord& hello)
{
  std::string payload;
  for (int32_t value : {hello.m_gameId, hello.m_projectId, 0, 0, hello.m_processId})
    AppendLittleEndian(payload, uint32_t(value), 4);
  return MakePacket(kKindHello, payload);
}

std::vector<std::string> SplitMessage(std::string_view message)
{
  std::vector<std::string> packets;
  // Testing after the body lets an empty message still yield its packet. 40000 bytes become 32764
  // of kind 1 and 7236 of kind 2.
  do {
    const size_t length = std::min(message.size(), kMaxFragmentPayload);
    const bool last = length == message.size();
    packets.push_back(MakePacket(last ? kKindLast : kKindMore, message.substr(0, length)));
    message.remove_prefix(length);
  } while (!message.empty());
  return packets;
}

MessageAssembler::Result MessageAssembler::Accept(std::string_view packet)
{
  if (packet.size() < kPacketHeaderSize)
    return Result::Ignored;
  const uint8_t version = uint8_t(packet[0]);
  const uint8_t kind = uint8_t(packet[1]);
  const size_t size = size_t(uint8_t(packet[2])) | (size_t(uint8_t(packet[3])) << 8);
  if (version != kPacketVersion || (kind != kKindMore && kind != kKindLast) || packet.size() != size + kPacketHeaderSize)
    return Result::Ignored;
  if (m_overflowing) {
    if (kind == kKindLast)
      m_overflowing = false;
    return Result::Ignored;
  }
  if (m_message.size() + size > kMaxMessageSize) {
    m_message.clear();
    // If the fragment that overflows is itself the last, nothing is left to skip; otherwise
    // packets are dropped up to and including the next kind 2.
    m_overflowing = kind != kKindLast;
    return Result::Overflow;
  }
  m_message.append(packet.substr(kPacketHeaderSize));
  return kind == kKindLast ? Result::Complete : Result::Partial;
}

std::string MessageAssembler::Take()
{
  std::string message;
  message.swap(m_message);
  return message;
}

}  // namespace PDInterCom
