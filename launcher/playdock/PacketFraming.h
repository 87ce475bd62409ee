#pragma once
// The packets of PlayDock's pipe: one socket record each, little-endian:
//   0  version, always 2
//   1  kind: 0 hello (client to server only), 1 fragment with more to follow, 2 last fragment of a message
//   2  payload size in bytes (16-bit)
//   4  payload
// A message (printed XML) goes out as fragments of at most kMaxFragmentPayload bytes; received fragments
// are joined until a kind-2 one ends the message.
//
// Pure functions and a per-connection assembler: the connection thread's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PDInterCom {

constexpr uint8_t kPacketVersion = 2;
constexpr uint8_t kKindHello = 0;
constexpr uint8_t kKindMore = 1;
constexpr uint8_t kKindLast = 2;
constexpr size_t kPacketHeaderSize = 4;
constexpr size_t kPacketBufferSize = 32768;
constexpr size_t kMaxFragmentPayload = kPacketBufferSize - kPacketHeaderSize;  // 32764
// The longest message accepted from PlayDock: a peer that never ends its message cannot make the
// launcher hold more than this.
constexpr size_t kMaxMessageSize = 8 * 1024 * 1024;

// The hello record: five 32-bit integers.
struct HelloRecord {
  int32_t m_gameId = 0;
  int32_t m_projectId = 0;
  int32_t m_processId = 0;
};

// The hello packet (kind 0, 20 payload bytes: game id, project id, 0, 0, process id).
std::string MakeHelloPacket(const HelloRecord& hello);
// The packets of one message: kind 1 for all but the last, kind 2 for the last (one kind-2 packet for a
// message that fits, also for an empty one).
std::vector<std::string> SplitMessage(std::string_view message);

// Joins received packets into messages.
class MessageAssembler {
public:
  enum class Result {
    Ignored,   // wrong version, kind or size: dropped, the message being joined stays
    Partial,   // a kind-1 fragment was added
    Complete,  // a kind-2 fragment ended a message: Take it
    Overflow,  // the message grew beyond kMaxMessageSize: what was joined is dropped
  };

  // `packet` is one whole record as received.
  Result Accept(std::string_view packet);
  // The completed message; the assembler starts a new one.
  std::string Take();
  void Clear() { m_message.clear(); m_overflowing = false; }

private:
  std::string m_message;
  // The rest of an oversized message is dropped up to its last fragment.
  bool m_overflowing = false;
};

}  // namespace PDInterCom
