#include "nstl/StrProc.h"

#include "basic/Report.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <algorithm>
#include <iterator>

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

namespace StrProc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kFormatLimit = 65535;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalar(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// Decodes the code point at text[pos]. Returns the bytes used and sets `valid`; on an ill-formed sequence
// the bytes used are its maximal well-formed prefix (at least one), so a lenient caller replaces each
// broken piece by one U+FFFD. Overlong forms, encoded surrogates and values above U+10FFFF are ill-formed.
size_t DecodeUtf8(std::string_view text, size_t pos, char32_t* codePoint, bool* valid)
{
  const auto lead = uint8_t(text[pos]);
  *valid = false;
  if (lead < 0x80) {
    *codePoint = lead;
    *valid = true;
    return 1;
  }
  size_t trail;
  char32_t value;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the first trail byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    value = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;  // overlong
    if (lead == 0xED)
      high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    value = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;  // overlong
    if (lead == 0xF4)
      high = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  for (size_t i = 1; i <= trail; ++i) {
    if (pos + i >= text.size())
      return i;
    const auto byte = uint8_t(text[pos + i]);
    if (byte < low || byte > high)
      return i;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (byte & 0x3F);
  }
  *codePoint = value;
  *valid = true;
  return trail + 1;
}

void AppendUtf8(char32_t c, std::string* out)
{
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(char32_t c, std::u16string* out)
{
  if (c < 0x10000) {
    out->push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out->push_back(char16_t(0xD800 | (c >> 10)));
    out->push_back(char16_t(0xDC00 | (c & 0x3FF)));
  }
}

// Decodes strict UTF-8 and hands every code point to `append`; stops at the first ill-formed sequence.
template <class Append>
bool DecodeStrict(std::string_view text, Append append)
{
  for (size_t pos = 0; pos < text.size();) {
    char32_t c;
    bool valid;
    const size_t used = DecodeUtf8(text, pos, &c, &valid);
    if (!valid)
      return false;
    append(c);
    pos += used;
  }
  return true;
}

// Empties `out` for a conversion; a null `out` is a wrong call.
template <class Text>
bool PrepareOutput(Text* out, size_t reserve)
{
  if (!out) {
    KR_REPORT("Wrong call");
    return false;
  }
  out->clear();
  out->reserve(reserve);
  return true;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i]))
      return false;
  return true;
}

int HexDigit(char32_t c)
{
  if (c >= '0' && c <= '9')
    return int(c - '0');
  if (c >= 'a' && c <= 'f')
    return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return int(c - 'A' + 10);
  return -1;
}

template <class Char>
bool IsHexText(std::basic_string_view<Char> text)
{
  if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    text.remove_prefix(1);
  if (text.size() < 3 || text[0] != '0' || text[1] != 'x')
    return false;
  for (size_t i = 2; i < text.size(); ++i)
    if (HexDigit(char32_t(text[i])) < 0)
      return false;
  return true;
}

// strtoll over a view (which need not be terminated); false when no number was read or it overflowed.
bool ParseInteger(std::string_view text, int base, long long* value)
{
  const std::string terminated(text);
  const char* begin = terminated.c_str();
  char* end = nullptr;
  errno = 0;
  *value = std::strtoll(begin, &end, base);
  return end != begin && errno != ERANGE;
}

template <class Char>
std::basic_string<Char> TrimText(std::basic_string_view<Char> text)
{
  auto isSpace = [](Char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  size_t begin = 0, end = text.size();
  while (begin < end && isSpace(text[begin]))
    ++begin;
  while (end > begin && isSpace(text[end - 1]))
    --end;
  return std::basic_string<Char>(text.substr(begin, end - begin));
}

template <class Char>
std::vector<std::basic_string<Char>> SplitText(std::basic_string_view<Char> text,
                                               std::basic_string_view<Char> separator)
{
  std::vector<std::basic_string<Char>> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t start = 0;
  for (size_t found; (found = text.find(separator, start)) != text.npos; start = found + separator.size())
    pieces.emplace_back(text.substr(start, found - start));
  pieces.emplace_back(text.substr(start));
  return pieces;
}

template <class Char>
std::vector<std::basic_string<Char>> TokeniseText(std::basic_string_view<Char> text,
                                                  std::basic_string_view<Char> separators)
{
  std::vector<std::basic_string<Char>> tokens;
  std::basic_string<Char> token;
  bool quoted = false;
  for (Char c : text) {
    if (c == Char('"'))
      quoted = !quoted;
    if (!quoted && separators.find(c) != separators.npos) {
      if (!token.empty())
        tokens.push_back(std::move(token));
      token.clear();
      continue;
    }
    token.push_back(c);
  }
  if (!token.empty())
    tokens.push_back(std::move(token));
  return tokens;
}

}  // namespace

bool Utf8ToWide(std::string_view text, std::wstring* out)
{
  if (!PrepareOutput(out, text.size()))
    return false;
  return DecodeStrict(text, [out](char32_t c) { out->push_back(wchar_t(c)); });
}

bool WideToUtf8(std::wstring_view text, std::string* out)
{
  if (!PrepareOutput(out, text.size()))
    return false;
  for (wchar_t c : text) {
    if (!IsScalar(char32_t(c)))
      return false;
    AppendUtf8(char32_t(c), out);
  }
  return true;
}

bool Utf8ToUtf16(std::string_view text, std::u16string* out)
{
  if (!PrepareOutput(out, text.size()))
    return false;
  return DecodeStrict(text, [out](char32_t c) { AppendUtf16(c, out); });
}

bool Utf16ToUtf8(std::u16string_view text, std::string* out)
{
  if (!PrepareOutput(out, text.size()))
    return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xDC00 && c <= 0xDFFF)
      return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
    }
    AppendUtf8(c, out);
  }
  return true;
}

std::wstring AnsiToWide(std::string_view text)
{
  std::wstring out;
  out.reserve(text.size() + 3);
  for (size_t pos = 0; pos < text.size();) {
    char32_t c;
    bool valid;
    pos += DecodeUtf8(text, pos, &c, &valid);
    out.push_back(wchar_t(valid ? c : kReplacement));
  }
  return out;
}

std::string WideToAnsi(std::wstring_view text)
{
  std::string out;
  out.reserve(2 * text.size() + 10);
  for (wchar_t c : text)
    AppendUtf8(IsScalar(char32_t(c)) ? char32_t(c) : kReplacement, &out);
  return out;
}

bool AnsiToUtf8(std::string_view text, std::string* out)
{
  return WideToUtf8(AnsiToWide(text), out);
}

bool Utf8ToAnsi(std::string_view text, std::string* out)
{
  if (!PrepareOutput(out, text.size()))
    return false;
  std::wstring wide;
  const bool whole = Utf8ToWide(text, &wide);
  *out = WideToAnsi(wide);
  return whole;
}

bool HasUtf8Bom(std::string_view text)
{
  return text.starts_with("\xEF\xBB\xBF");
}

std::string_view StripUtf8Bom(std::string_view text)
{
  return HasUtf8Bom(text) ? text.substr(3) : text;
}

bool ToBool(std::string_view text, bool* recognised)
{
  bool known = true;
  bool value = false;
  if (EqualsNoCase(text, "true") || EqualsNoCase(text, "on") || EqualsNoCase(text, "enable"))
    value = true;
  else if (EqualsNoCase(text, "false") || EqualsNoCase(text, "off") || EqualsNoCase(text, "disable"))
    value = false;
  else
    value = ToInt(text, &known) != 0;
  if (recognised)
    *recognised = known;
  return value;
}

bool ToBool(std::wstring_view text, bool* recognised)
{
  return ToBool(WideToAnsi(text), recognised);
}

int ToInt(std::string_view text, bool* ok)
{
  long long value = 0;
  const bool read = ParseInteger(text, 0, &value) && value >= INT_MIN && value <= INT_MAX;
  if (ok)
    *ok = read;
  return read ? int(value) : 0;
}

int ToInt(std::wstring_view text, bool* ok)
{
  return ToInt(WideToAnsi(text), ok);
}

int64_t ToInt64(std::string_view text, bool* ok)
{
  long long value = 0;
  const bool read = ParseInteger(text, 10, &value);
  if (ok)
    *ok = read;
  return read ? int64_t(value) : 0;
}

int64_t ToInt64(std::wstring_view text, bool* ok)
{
  return ToInt64(WideToAnsi(text), ok);
}

std::wstring ToWString(int64_t value)
{
  wchar_t text[32];
  std::swprintf(text, std::size(text), L"%lld", static_cast<long long>(value));
  return text;
}

std::wstring ToWString(double value)
{
  wchar_t text[64];
  std::swprintf(text, std::size(text), L"%g", value);
  return text;
}

bool IsHex(std::string_view text) { return IsHexText(text); }
bool IsHex(std::wstring_view text) { return IsHexText(text); }

std::string HexEncode(const void* data, size_t size)
{
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string hex;
  hex.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

std::string HexEncode(std::string_view bytes)
{
  return HexEncode(bytes.data(), bytes.size());
}

bool HexDecode(std::string_view hex, std::string* bytes)
{
  if (hex.size() % 2 != 0)
    return false;
  bytes->clear();
  bytes->reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(uint8_t(hex[i]));
    const int low = HexDigit(uint8_t(hex[i + 1]));
    if (high < 0 || low < 0)
      return false;
    bytes->push_back(char(high << 4 | low));
  }
  return true;
}

std::wstring Trim(std::wstring_view text) { return TrimText(text); }
std::string Trim(std::string_view text) { return TrimText(text); }

std::vector<std::string> Split(std::string_view text, std::string_view separator)
{
  return SplitText(text, separator);
}

std::vector<std::wstring> Split(std::wstring_view text, std::wstring_view separator)
{
  return SplitText(text, separator);
}

std::vector<std::u16string> Split(std::u16string_view text, std::u16string_view separator)
{
  return SplitText(text, separator);
}

std::vector<std::wstring> Tokenise(std::wstring_view text, std::wstring_view separators)
{
  return TokeniseText(text, separators);
}

std::vector<std::string> Tokenise(std::string_view text, std::string_view separators)
{
  return TokeniseText(text, separators);
}

std::string UrlEscape(std::string_view bytes)
{
  static constexpr std::string_view kReserved = "*\\/:%^'<> []+&?=";
  std::string out;
  out.reserve(3 * bytes.size() + 3);
  for (char c : bytes) {
    const auto byte = uint8_t(c);
    if (byte <= 0x20 || byte >= 0x80 || kReserved.find(c) != kReserved.npos) {
      out.push_back('%');
      out += HexEncode(&byte, 1);
    } else
      out.push_back(c);
  }
  return out;
}

std::string UrlUnescape(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(uint8_t(text[i + 1])) >= 0 &&
        HexDigit(uint8_t(text[i + 2])) >= 0) {
      out.push_back(char(HexDigit(uint8_t(text[i + 1])) << 4 | HexDigit(uint8_t(text[i + 2]))));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Format(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (needed > 0) {
    text.resize(std::min(size_t(needed), kFormatLimit));
    std::vsnprintf(text.data(), text.size() + 1, format, again);
  }
  va_end(again);
  return text;
}

}  // namespace StrProc
