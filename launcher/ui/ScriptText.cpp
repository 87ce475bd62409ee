#include "launcher/ui/ScriptText.h"

#include "nstl/StrProc.h"

#include <cstdio>

namespace ScriptText {

namespace {

void AppendEscaped(std::string* out, char32_t c)
{
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
  *out += escape;
}

std::string JoinQuoted(const std::vector<std::string>& args)
{
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i)
      joined += ", ";
    joined += Quote(args[i]);
  }
  return joined;
}

}  // namespace

std::string Quote(std::string_view text)
{
  std::wstring wide = StrProc::AnsiToWide(text);  // ill-formed pieces become U+FFFD
  std::string out = "\"";
  for (wchar_t w : wide) {
    char32_t c = char32_t(w);
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '<': AppendEscaped(&out, c); break;
    case 0x2028:
    case 0x2029: AppendEscaped(&out, c); break;
    default:
      if (c < 0x20 || c == 0x7f) {
        AppendEscaped(&out, c);
      } else {
        std::string utf8;
        StrProc::WideToUtf8(std::wstring(1, w), &utf8);
        out += utf8;
      }
    }
  }
  out += '"';
  return out;
}

bool IsFunctionPath(std::string_view function)
{
  bool atStart = true;
  for (char c : function) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (atStart)
        return false;
      atStart = true;
    } else if (letter || (digit && !atStart)) {
      atStart = false;
    } else {
      return false;
    }
  }
  return !atStart;
}

std::string ArrayCall(std::string_view function, const std::vector<std::string>& args)
{
  return std::string(function) + "([" + JoinQuoted(args) + "]);";
}

std::string PositionalCall(std::string_view function, const std::vector<std::string>& args)
{
  return std::string(function) + "(" + JoinQuoted(args) + ");";
}

}  // namespace ScriptText
