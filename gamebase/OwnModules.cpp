#include "gamebase/FullCheck.h"

#include "platform/LoadedModules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Game {
namespace {

// The Windows process enumerates at most this many module handles; the modules beyond are not looked at.
constexpr size_t kMaxModules = 1024;

}  // namespace

std::vector<std::string> OwnModulesUnder(const std::string& root)
{
  std::error_code error;
  std::string prefix = std::filesystem::weakly_canonical(std::filesystem::absolute(root, error), error).string();
  if (error || prefix.empty())
    return {};
  if (prefix.back() != '/')
    prefix += '/';

  std::vector<std::string> loaded = Platform::LoadedModules();
  if (loaded.size() > kMaxModules)
    loaded.resize(kMaxModules);
  std::vector<std::string> modules;
  for (const std::string& path : loaded) {
    if (path.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string relative = path.substr(prefix.size());
    std::transform(relative.begin(), relative.end(), relative.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    modules.push_back(std::move(relative));
  }
  return modules;
}

}  // namespace Game
