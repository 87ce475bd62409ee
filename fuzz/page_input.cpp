// What the page hands the launcher (navigation addresses) and what the launcher hands the page (quoted
// script text), on arbitrary bytes. Besides memory errors it checks that a vfs address never names a path
// outside the root, and that quoted text is one closed literal with nothing that could end a script block.
#include "launcher/ui/NavigationRules.h"
#include "launcher/ui/ScriptText.h"
#include "launcher/ui/VfsScheme.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void CheckPath(const std::string& path)
{
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find('\0') != std::string::npos)
    __builtin_trap();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = path.size();
    if (path.compare(start, end - start, "..") == 0)
      __builtin_trap();
    start = end + 1;
  }
}

// One literal: opening quote, escaped or plain characters, closing quote, nothing after it.
void CheckQuoted(std::string_view quoted)
{
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
    __builtin_trap();
  if (quoted.find('<') != std::string_view::npos || quoted.find("\xe2\x80\xa8") != std::string_view::npos ||
      quoted.find("\xe2\x80\xa9") != std::string_view::npos)
    __builtin_trap();
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(quoted[i]);
    if (c < 0x20 || c == '"')
      __builtin_trap();
    if (c == '\\') {
      char escaped = quoted[++i];
      if (i + 1 >= quoted.size() || std::string_view("\"\\nrtu").find(escaped) == std::string_view::npos)
        __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (auto command = NavigationRules::ParseAppCommand(input)) {
    if (input.find('@') == std::string::npos && command->m_param != " ")
      __builtin_trap();
  }
  NavigationRules::FindExternalLink(input);
  if (auto path = VfsScheme::PathOfAddress(input))
    CheckPath(*path);
  CheckQuoted(ScriptText::Quote(input));
  return 0;
}
