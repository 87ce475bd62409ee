#include "platform/UniqueFolder.h"

#include <cstdlib>
#include <string>

namespace Platform {

std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent, const std::string& prefix)
{
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return {};
  return pattern;
}

}  // namespace Platform
