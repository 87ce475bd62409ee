#include "basic/Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Basic {

const char* ReportSourceName(const char* file, char* buffer, unsigned bufferSize)
{
  const char* name = std::strrchr(file, '/');
  name = name ? name + 1 : file;
  const char* dot = std::strrchr(name, '.');
  size_t length = dot ? size_t(dot - name) : std::strlen(name);
  if (length >= bufferSize)
    length = bufferSize - 1;
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
  return buffer;
}

void Report(const char* file, unsigned line, const char* format, ...)
{
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  char name[256];
  std::printf("%s:%u\t%s\n", ReportSourceName(file, name, sizeof name), line, text);
  std::fflush(stdout);
}

}  // namespace Basic
