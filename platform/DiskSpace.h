#pragma once
// Free space of a file system, as the user running the launcher may use it.
//
// Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace Platform {

// Bytes available to the calling user (not the reserve kept for root) on the file system that holds
// `path`; nothing when the file system cannot be asked (the path does not exist, for one).
std::optional<uint64_t> AvailableDiskSpace(const std::filesystem::path& path);

}  // namespace Platform
