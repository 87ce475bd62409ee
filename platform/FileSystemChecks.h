#pragma once
// Facts about where the launcher runs: network file systems and the user's right to write.
//
// Any thread.

#include <string>

namespace Platform {

// True when `path` lies on a network file system (NFS, SMB/CIFS, sshfs and the like), found through the
// mount that holds it.
bool IsOnNetworkFileSystem(const std::string& path);

// True when the user may create and change files in `folder`.
bool IsWritableFolder(const std::string& folder);

}  // namespace Platform
