#include "gamebase/FullCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Game {
namespace {

// The Windows process enumerates at most this many module handles.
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

  std::vector<std::string> modules;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (modules.size() < kMaxModules && std::getline(maps, line)) {
    // address perms offset device inode path
    std::istringstream fields(line);
    std::string address, permissions, offset, device, inode;
    fields >> address >> permissions >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (permissions.find('x') == std::string::npos || path.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string relative = path.substr(prefix.size());
    std::transform(relative.begin(), relative.end(), relative.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(modules.begin(), modules.end(), relative) == modules.end())
      modules.push_back(std::move(relative));
  }
  return modules;
}

}  // namespace Game
