// PlayDock's side of the pipe: packets of any bytes joined into messages, and every message dispatched.
// Nothing may crash, and the assembler never holds more than its cap.
#include "launcher/playdock/Messages.h"
#include "launcher/playdock/PacketFraming.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  PDInterCom::Callbacks callbacks;
  callbacks.m_packInfos = [](const PDInterCom::PackInfos&) {};
  callbacks.m_progress = [](const PDInterCom::Progress&) {};
  callbacks.m_params = [](const PDInterCom::SessionParams&) {};
  const std::string text(reinterpret_cast<const char*>(data), size);
  PDInterCom::DispatchMessage(text, callbacks);

  // The same bytes as a stream of records whose first byte gives the record's length.
  PDInterCom::MessageAssembler assembler;
  for (size_t at = 0; at < size;) {
    const size_t length = data[at++];
    const std::string packet = text.substr(at, length);
    at += length;
    if (assembler.Accept(packet) == PDInterCom::MessageAssembler::Result::Complete &&
        assembler.Take().size() > PDInterCom::kMaxMessageSize)
      std::abort();
  }
  return 0;
}
