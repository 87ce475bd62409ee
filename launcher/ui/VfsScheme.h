#pragma once
// The private "vfs" scheme of the web view: "vfs://<path>" serves the file <path> of the mounted resource
// source. The scheme is registered once per process on WebKit's default context; mounting chooses the
// source, unmounting drops it (every request then fails).
//
// A path is only ever a name inside the source: an absolute path or one with a ".." component (also when
// percent-encoded) is refused, so no address reaches a file outside the resource root.
//
// Main thread only.

#include "launcher/ui/IResourceSource.h"

#include <optional>
#include <string>

namespace VfsScheme {

inline constexpr char kScheme[] = "vfs";

// Registers the scheme (once) and serves `source` from now on; false when there is no source.
bool MountResources(Strong<IResourceSource> source);
void UnmountResources();

// The relative path an address names: the text after the first "//", without query, fragment and a
// trailing '/', percent-decoded; none for an address without "//" or a path that would leave the root.
std::optional<std::string> PathOfAddress(const std::string& address);

}  // namespace VfsScheme
