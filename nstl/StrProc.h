#pragma once
// String helpers shared by the whole tree: conversions, parses, hex, trim, split, tokenise, URL escape, format.
//
// Text convention of the project:
// - text is UTF-8 in std::string throughout;
// - "wide" text is std::wstring (UTF-32 on Linux) wherever the design uses wide text;
// - the 16-bit variants use char16_t (UTF-16) for formats that fix UTF-16 units;
// - the "ANSI code page" is UTF-8, so ANSI <-> wide is UTF-8 <-> wide. The ANSI forms are the lenient ones
//   (an ill-formed sequence becomes U+FFFD, as the system converter does); the UTF-8 forms are strict.
//
// Every function here is pure and may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace StrProc {

// --- Conversions -------------------------------------------------------------------------------------------

// Strict conversions: an ill-formed or overlong sequence, an encoded or unpaired surrogate or a code point
// above U+10FFFF is an error. The result is true only when the whole input converted; `out` then holds the
// converted prefix. A null `out` reports "Wrong call".
bool Utf8ToWide(std::string_view text, std::wstring* out);
bool WideToUtf8(std::wstring_view text, std::string* out);
bool Utf8ToUtf16(std::string_view text, std::u16string* out);
bool Utf16ToUtf8(std::u16string_view text, std::string* out);

// Lenient conversions with the ANSI code page (UTF-8): every ill-formed piece becomes U+FFFD.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
// Through a wide intermediate: ANSI -> UTF-8 always succeeds; UTF-8 -> ANSI fails on ill-formed UTF-8.
bool AnsiToUtf8(std::string_view text, std::string* out);
bool Utf8ToAnsi(std::string_view text, std::string* out);

// UTF-8 byte-order mark (EF BB BF).
bool HasUtf8Bom(std::string_view text);
// The text without a leading byte-order mark (unchanged when there is none).
std::string_view StripUtf8Bom(std::string_view text);

// --- Parses ------------------------------------------------------------------------------------------------

// "true", "on", "enable" give true; "false", "off", "disable" give false (any letter case); any other text
// is parsed as an integer like ToInt and is true when non-zero. `recognised` tells whether the text was
// one of the words or a number.
bool ToBool(std::string_view text, bool* recognised = nullptr);
bool ToBool(std::wstring_view text, bool* recognised = nullptr);

// 32-bit integer in the "%i" form: leading white space, optional sign, decimal, "0x" hexadecimal or "0"
// octal; the text after the number is ignored. `ok` tells whether a number was read (a value out of the
// 32-bit range is not). Returns 0 when none was.
int ToInt(std::string_view text, bool* ok = nullptr);
int ToInt(std::wstring_view text, bool* ok = nullptr);
// 64-bit decimal integer in the "%lld" form, otherwise as ToInt.
int64_t ToInt64(std::string_view text, bool* ok = nullptr);
int64_t ToInt64(std::wstring_view text, bool* ok = nullptr);

// Numbers as wide text: decimal ("%I64d") and "%g".
std::wstring ToWString(int64_t value);
std::wstring ToWString(double value);

// --- Hexadecimal -------------------------------------------------------------------------------------------

// Optional sign, "0x", one or more hexadecimal digits and nothing else.
bool IsHex(std::string_view text);
bool IsHex(std::wstring_view text);
// Two lower-case digits per byte.
std::string HexEncode(const void* data, size_t size);
std::string HexEncode(std::string_view bytes);
// Digits of either case, two per byte. False (and `bytes` unspecified) on an odd length or a non-digit.
bool HexDecode(std::string_view hex, std::string* bytes);

// --- Pieces ------------------------------------------------------------------------------------------------

// Removes space, tab, line feed and carriage return from both ends.
std::wstring Trim(std::wstring_view text);
std::string Trim(std::string_view text);

// Splits at every occurrence of `separator`, keeping empty pieces ("a,,b" -> "a", "", "b"; "" -> "").
// An empty separator gives the whole text as the only piece.
std::vector<std::string> Split(std::string_view text, std::string_view separator);
std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separator);
std::vector<std::u16string> Split(std::u16string_view text, std::u16string_view separator);

// Splits at any of the `separators` characters; a double quote opens a run (up to the next double quote)
// inside which separators do not split. The quotes stay in the token; empty tokens are dropped.
std::vector<std::wstring> Tokenise(std::wstring_view text, std::wstring_view separators);
std::vector<std::string> Tokenise(std::string_view text, std::string_view separators);

// Replaces every byte of "*\/:%^'<> []+&?=", every byte <= 0x20 and every byte >= 0x80 by "%" and two
// lower-case hexadecimal digits.
std::string UrlEscape(std::string_view bytes);
// Turns every "%" followed by two hexadecimal digits back into its byte; other text is copied unchanged.
std::string UrlUnescape(std::string_view text);

// --- Formatting --------------------------------------------------------------------------------------------

// printf into a new string of at most 65535 characters (longer output is cut).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace StrProc
