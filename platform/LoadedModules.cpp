#include "platform/LoadedModules.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Platform {
namespace {

std::vector<CodeMapping> ReadCodeMappings(const std::string& mapsPath)
{
  std::vector<CodeMapping> mappings;
  std::ifstream maps(mapsPath);
  std::string line;
  while (std::getline(maps, line)) {
    // address permissions offset device inode [path]; the path runs to the end of the line and may hold blanks.
    std::istringstream fields(line);
    std::string address, permissions, offset, device;
    uint64_t inode = 0;
    fields >> address >> permissions >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    // Anonymous memory has no path, and the kernel's own areas ("[vdso]") are not files.
    if (permissions.find('x') == std::string::npos || path.empty() || path.front() != '/')
      continue;
    auto known = std::find_if(mappings.begin(), mappings.end(),
                              [&](const CodeMapping& mapping) { return mapping.m_path == path; });
    if (known != mappings.end())
      continue;
    CodeMapping mapping;
    mapping.m_path = std::move(path);
    mapping.m_inode = inode;
    // The device is "major:minor" in hexadecimal.
    std::istringstream numbers(device);
    char colon = 0;
    numbers >> std::hex >> mapping.m_deviceMajor >> colon >> mapping.m_deviceMinor;
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

}  // namespace

std::vector<CodeMapping> CodeMappingsOf(pid_t pid)
{
  return ReadCodeMappings("/proc/" + std::to_string(pid) + "/maps");
}

std::vector<std::string> LoadedModules()
{
  std::vector<std::string> modules;
  for (CodeMapping& mapping : ReadCodeMappings("/proc/self/maps"))
    modules.push_back(std::move(mapping.m_path));
  return modules;
}

}  // namespace Platform
