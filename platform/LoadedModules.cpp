#include "platform/LoadedModules.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

std::vector<std::string> LoadedModules()
{
  std::vector<std::string> modules;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // address permissions offset device inode [path]; the path runs to the end of the line and may hold blanks.
    std::istringstream fields(line);
    std::string address, permissions, offset, device, inode;
    fields >> address >> permissions >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    // Anonymous memory has no path, and the kernel's own areas ("[vdso]") are not files.
    if (permissions.find('x') == std::string::npos || path.empty() || path.front() != '/')
      continue;
    if (std::find(modules.begin(), modules.end(), path) == modules.end())
      modules.push_back(std::move(path));
  }
  return modules;
}

}  // namespace platform
