#pragma once
// Puts one repaired file in place of a damaged one, so that the destination holds either its old content or
// the whole new one at every moment (a crash, a kill or a full disk in between included).
//
// The Windows program moved the file over the destination and copied it when the move failed. Here the move
// is rename(2) after the source's data is synced; a copy is made only when the two lie on different file
// systems, and then through a temporary file beside the destination that is renamed over it
// (IO::AtomicFileWriter). A destination "cannot be replaced" when neither works: a read-only folder or file
// system, an immutable file, a full disk for the copy.
//
// Any thread; the functions touch only the paths given.

#include <filesystem>
#include <string>
#include <vector>

namespace Repair {

// Clears the read-only state of an existing file (the owner's write bit, the read-only attribute's
// counterpart); errors are ignored.
void ClearReadOnly(const std::filesystem::path& path);

// Moves `source` over `destination`, or copies it when they lie on different file systems. False, with the
// system's reason in `why`, when the destination could not be replaced; it is unchanged then. A move leaves
// the sync of the destination's folder to the caller, which syncs each folder once after all its files.
bool ReplaceWith(const std::filesystem::path& source, const std::filesystem::path& destination, std::string& why);

// Makes `destination` an empty file (created, or its content dropped), atomically. False, with the reason,
// when it cannot be replaced.
bool ReplaceWithEmpty(const std::filesystem::path& destination, std::string& why);

// Removes the temporary files that a copy or an emptying of one of `files` left beside it when its process
// was killed (IO::StaleTemporaryTarget); nothing else is touched. Each folder is listed once; errors are
// ignored.
void RemoveStaleTemporaries(const std::vector<std::filesystem::path>& files);

}  // namespace Repair
