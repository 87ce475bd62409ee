#pragma once
// Whole-file reads and writes for krtool's commands. Failures come back as one line of text naming the
// file and the reason, ready for Fail.

#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KrTool {

// Reads a regular file whole (anything else, such as a directory or a pipe, is refused).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

enum class Overwrite { kAllow, kRefuse };

// Writes `bytes` as the whole file, created with `mode` (before the umask).
bool WriteFileBytes(const std::string& path, std::span<const uint8_t> bytes, mode_t mode, Overwrite overwrite,
                    std::string& error);

}  // namespace KrTool
