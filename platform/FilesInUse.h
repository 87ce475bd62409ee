#pragma once
// Which files another process is using: the Linux counterpart of the test "the file cannot be opened for
// exclusive use". Linux never refuses an open because another process holds the file, so the test looks at
// what a replacement would break, as /proc shows it. A file counts as in use when another process
//   - holds it open for writing (an entry of /proc/<pid>/fd whose /proc/<pid>/fdinfo flags are not read-only),
//   - holds an advisory lock on it (flock, POSIX or open-file-description lock, as /proc/locks lists them), or
//   - maps it as code: runs it as its program or has it loaded as a library (/proc/<pid>/maps, executable
//     mappings).
// Files are matched by device and inode, so a path given through a link or in another spelling still
// matches. Processes of other users that /proc does not let us see are not looked at (their files are not
// ours to replace either). This process's own use never counts.
//
// Any thread. One call reads /proc once for all the files it is given.

#include <filesystem>
#include <vector>

namespace Platform {

// How another process uses a file.
enum class FileUse { None, OpenForWriting, Locked, MappedAsCode };

// The use of each of `files`, in the same order; None for a file that does not exist.
std::vector<FileUse> FindFileUses(const std::vector<std::filesystem::path>& files);

// The files of `files` that another process uses, in their order.
std::vector<std::filesystem::path> FilesInUse(const std::vector<std::filesystem::path>& files);

}  // namespace Platform
