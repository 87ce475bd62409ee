#include "nstl/StrFmt.h"

#include "basic/Report.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace StrFmt {
namespace {

char g_buffer[kMaxLength + 1];

// Results are assembled outside the buffer first because the arguments may point into it.
const char* Store(std::string_view text)
{
  if (text.size() > kMaxLength)
    text = text.substr(0, kMaxLength);
  text.copy(g_buffer, text.size());
  g_buffer[text.size()] = 0;
  return g_buffer;
}

const char* Join(std::string_view first, std::string_view separator, std::string_view second)
{
  std::string joined;
  joined.reserve(first.size() + separator.size() + second.size());
  joined.append(first).append(separator).append(second);
  if (joined.size() + 1 > kMaxLength)
    KR_REPORT("StrCpy2: too long strings!");
  return Store(joined);
}

}  // namespace

const char* Format(const char* format, ...)
{
  std::string text(kMaxLength, '\0');
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  text.resize(written < 0 ? 0 : std::min<size_t>(size_t(written), kMaxLength));
  return Store(text);
}

const char* Copy(const char* text)
{
  return Store(text ? std::string(text) : std::string());
}

const char* Clear()
{
  g_buffer[0] = 0;
  return g_buffer;
}

const char* StrCpy2(const char* first, const char* second)
{
  return Join(first ? first : "", {}, second ? second : "");
}

const char* StrCpy2(const char* first, const char* second, char separator)
{
  return Join(first ? first : "", std::string_view(&separator, 1), second ? second : "");
}

}  // namespace StrFmt
