#pragma once
// A folder with a name nobody else has: the Linux counterpart of asking the system for a unique temporary file
// name in a folder and making a folder of that name (mkdtemp makes it in one step, so no other process can
// take the name in between).
//
// Any thread.

#include <filesystem>

namespace Platform {

// Creates `parent`/`prefix` + six random characters, readable only by this user; empty when it cannot.
std::filesystem::path CreateUniqueFolder(const std::filesystem::path& parent, const std::string& prefix);

}  // namespace Platform
