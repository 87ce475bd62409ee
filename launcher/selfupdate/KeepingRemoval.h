#pragma once
// The recursive deletion of the self-update (a reinstall empties the installation, a droptemp start deletes
// the temporary copy). It keeps an entry, with everything below it, when
//   - its name, lower-cased, contains "personal" (the user's settings, logs and screenshots),
//   - its name contains "mods" and its parent folder's name contains "data" (the user's game mods), or
//   - it is the running executable's own folder (a reinstall runs from inside the installation).
// Every other file is deleted, and every folder once it is empty; a folder that still holds a kept entry
// stays, which is no failure. After the first deletion that fails the walk deletes nothing more and the
// result is false.
//
// Main thread only (called inside command 25).

#include <filesystem>

namespace SelfUpdate {

// Deletes `path` (a folder, with itself, or a file) by the rules above, which judge the entries below it;
// true when every deletion succeeded. `runningFolder` is the running executable's folder. A path that does
// not exist is deleted already.
bool RemoveKeeping(const std::filesystem::path& path, const std::filesystem::path& runningFolder);

}  // namespace SelfUpdate
