// The text helpers on arbitrary bytes. Besides memory errors it checks the round trips: strict UTF-8
// that converts comes back byte for byte (through UTF-32 and UTF-16), lenient decoding always yields
// text the strict encoder accepts, and hex and URL escaping undo exactly.
#include "nstl/StrProc.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::wstring wide;
  std::string back;
  if (StrProc::Utf8ToWide(bytes, &wide)) {
    if (!StrProc::WideToUtf8(wide, &back) || back != bytes)
      __builtin_trap();
    std::u16string utf16;
    if (!StrProc::Utf8ToUtf16(bytes, &utf16) || !StrProc::Utf16ToUtf8(utf16, &back) || back != bytes)
      __builtin_trap();
  }
  if (!StrProc::WideToUtf8(StrProc::AnsiToWide(bytes), &back))
    __builtin_trap();

  std::string decoded;
  if (!StrProc::HexDecode(StrProc::HexEncode(bytes), &decoded) || decoded != bytes)
    __builtin_trap();
  if (StrProc::UrlUnescape(StrProc::UrlEscape(bytes)) != bytes)
    __builtin_trap();

  StrProc::Tokenise(bytes, " \t,");
  StrProc::Split(bytes, ",");
  StrProc::ToBool(bytes);
  StrProc::ToInt64(bytes);
  return 0;
}
