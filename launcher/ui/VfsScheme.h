#pragma once
// The private "vfs" scheme of the web view: "vfs://<path>" serves the file <path> of the process-wide
// virtual file system, which mounting builds over a root folder with the page archive added as a pack.
// A file on disk under the root that is newer than the archive member of the same name is served instead
// (the rule of the virtual file system). A file asked for again is served from the start of the stream
// opened the first time. A missing file fails the request; the engine then has no document.
//
// A path is only ever a name inside the file system: an absolute path or one with a ".." component (also
// when percent-encoded) is refused, so no address reaches a file outside the root.
//
// The scheme is registered once per process on WebKit's default context (which needs the display); it
// cannot be unregistered, so unmounting drops the file system and every later request fails.
//
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace VfsScheme {

inline constexpr char kScheme[] = "vfs";

// Builds the file system on `root` ("Resources/"), adds `archive` (a zip image that stays valid until
// unmounting) as the pack `packName` at priority 0, makes it the process-wide one and registers the scheme.
bool MountResources(const std::string& root, const std::string& packName, std::string_view archive);
void UnmountResources();

// The whole file `path` of the mounted file system; false when there is none.
bool ReadResource(const std::string& path, std::string* bytes);

// The whole file a request for `address` is served; false when there is none. A root-absolute reference of
// a page ("/HTMLResources/js/app.js" in "vfs://Launcher/res/launcher.htm") names the file from the root of
// the file system, although the engine keeps the page's first name in the address it asks for
// ("vfs://launcher/HTMLResources/js/app.js"): a file that is not under that first name is looked up
// without it.
bool ReadAddress(const std::string& address, std::string* bytes);

// The relative path an address names: the text after the first "//", without query, fragment and a
// trailing '/', percent-decoded; none for an address without "//" or a path that would leave the root.
std::optional<std::string> PathOfAddress(const std::string& address);

}  // namespace VfsScheme
