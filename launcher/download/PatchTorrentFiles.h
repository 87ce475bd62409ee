#pragma once
// The torrent files of a patch route, written into the patch folder before the download adds them.
//
// The torrent names come from the patch server: a name that is absolute or climbs out of the folder is
// refused, so that nothing is ever written outside the patch folder.
//
// Main thread only.

#include "launcher/download/DiskSpaceChecker.h"
#include "net/PatchInfo.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace PatchesDownload {

// Results of writing the torrent files; the first that is not kOk ends the writing.
enum class TorrentFilesResult : int {
  kOk = 0,
  kBadName = 1,      // a name is empty or does not stay inside the folder
  kNoPatches = 2,    // the list is empty, or no folder is named
  kCannotWrite = 4,  // a file cannot be created or not all of it was written
  kNoSpace = 5,      // the disk lacks 1.3 times a torrent file's size
};

// The path of the torrent file `name` inside `folder`, when the name is a relative path that stays inside
// it (".." parts that lead out, absolute names and empty names are refused).
std::optional<std::filesystem::path> TorrentFilePath(const std::filesystem::path& folder, std::string_view name);

// Writes every patch's torrent into `folder` + its torrentFile name (folders on the way are made), in
// route order, after checking that `space` has more than 1.3 times the file's size free.
TorrentFilesResult WriteTorrentFiles(const PatchInfos& patches, const std::filesystem::path& folder,
                                     const TorrentsBased::IDiskSpaceChecker& space);

}  // namespace PatchesDownload
