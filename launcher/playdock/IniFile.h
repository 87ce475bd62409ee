#pragma once
// Reading one value of a PlayDock settings file ("[Section]" lines, "Key=Value" lines; ';' and '#' start
// comment lines; section and key names compare without regard to letter case, as the system's profile
// reader does). A UTF-8 byte-order mark is skipped. Values are trimmed and limited to `maxLength`
// characters, like the reader's value buffer.
//
// Any thread.

#include <cstddef>
#include <optional>
#include <string>

namespace PDInterCom {

// Nothing when the file, the section or the key is missing, or the value is empty.
std::optional<std::string> ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                                        size_t maxLength = 99);

}  // namespace PDInterCom
