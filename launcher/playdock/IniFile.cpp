#include "launcher/playdock/IniFile.h"

#include "nstl/StrProc.h"

#include <strings.h>

#include <fstream>

namespace PDInterCom {

std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                                        size_t maxLength)
{
  std::ifstream file(path);
  if (!file)
    return std::nullopt;
  bool inSection = false;
  bool first = true;
  for (std::string line; std::getline(file, line);) {
    std::string_view text = line;
    if (first)
      text = StrProc::StripUtf8Bom(text);
    first = false;
    const std::string trimmed = StrProc::Trim(text);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
      continue;
    if (trimmed.front() == '[') {
      const size_t close = trimmed.find(']');
      inSection = close != std::string::npos && strcasecmp(StrProc::Trim(trimmed.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    const size_t equals = trimmed.find('=');
    if (!inSection || equals == std::string::npos)
      continue;
    if (strcasecmp(StrProc::Trim(trimmed.substr(0, equals)).c_str(), key.c_str()) != 0)
      continue;
    std::string value = StrProc::Trim(trimmed.substr(equals + 1));
    if (value.size() > maxLength)
      value.resize(maxLength);
    if (value.empty())
      return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace PDInterCom
