#pragma once
// The modules loaded into this process: the Linux counterpart of enumerating a process's modules and
// asking each one's file name. A module here is a file mapped as executable code into the process (the
// program and its shared libraries, also those loaded later with dlopen), as /proc/self/maps lists them.
//
// Any thread.

#include <string>
#include <vector>

namespace platform {

// The absolute paths of the files mapped as executable code into this process, each once, in the address
// order of their first executable mapping. Empty when the process's map cannot be read.
std::vector<std::string> LoadedModules();

}  // namespace platform
