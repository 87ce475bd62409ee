#pragma once
// The immutable flag of a file (FS_IOC_SETFLAGS), the tests' stand-in for a file that cannot be changed or
// replaced: even root may not write, rename over or delete it while the flag is set.

#include <string>

// Sets or clears the flag; false when the system refused (it needs root and a file system with the flag).
bool SetImmutable(const std::string& path, bool immutable);
