#pragma once
// The modules loaded into a process: the Linux counterpart of enumerating a process's modules and asking
// each one's file name. A module here is a file mapped as executable code into the process (the program and
// its shared libraries, also those loaded later with dlopen), as /proc/<pid>/maps lists them.
//
// Any thread.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

// One file mapped as executable code, with the device and inode the map names it by (the path alone may be
// stale: a file replaced by a rename keeps its mapping under the old inode).
struct CodeMapping {
  std::string m_path;
  uint32_t m_deviceMajor = 0;
  uint32_t m_deviceMinor = 0;
  uint64_t m_inode = 0;
};

// The files mapped as executable code into process `pid`, each once, in the address order of their first
// executable mapping. Empty when the process's map cannot be read (gone, or not ours to see).
std::vector<CodeMapping> CodeMappingsOf(pid_t pid);

// The absolute paths of the files mapped as executable code into this process, each once, in the address
// order of their first executable mapping. Empty when the process's map cannot be read.
std::vector<std::string> LoadedModules();

}  // namespace Platform
