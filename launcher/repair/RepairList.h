#pragma once
// The rules a repair applies to the full check's list of damaged files before it downloads anything: which
// files the package must deliver, whether a path may be repaired at all, and whether the launcher's own
// files are among them (the launcher then reinstalls itself instead).
//
// Pure; any thread.

#include "gamebase/Rip.h"
#include "torrent/TorrentRecords.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Repair {

// The paths of the files to download: every file of the list whose size is not 0 (the application makes the
// empty ones itself).
std::vector<std::string> WantedFiles(const std::vector<Game::RipFile>& files);

// `relative` inside `folder`, when it is a relative path that stays inside it (absolute paths, paths that
// climb out with "..", and empty paths are refused). The paths come from the version file and the server's
// torrents, so they are checked before anything is written.
std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder, std::string_view relative);

// Where the launcher's torrent installs each of its files, relative to the game root: its folder is the
// launcher's "bin/" (a torrent of a folder drops that folder's name); a file whose name contains
// "game.version" goes to "Profiles/" instead.
std::vector<std::string> LauncherInstallPaths(const std::vector<BitTorrent::TorrentFileEntry>& launcherFiles);

// The first of `wanted` that is one of `launcherPaths`, letter case ignored; nothing when none is.
std::optional<std::string> FindLauncherFile(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& launcherPaths);

}  // namespace Repair
