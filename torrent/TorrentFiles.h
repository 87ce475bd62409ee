#pragma once
// Questions about the files of one torrent: which are wanted, and whether they can be placed in a folder.
// Pad entries (alignment filler the library writes itself) are never wanted, listed or counted.

#include "torrent/TorrentRecords.h"

#include <libtorrent/bitfield.hpp>
#include <libtorrent/download_priority.hpp>
#include <libtorrent/file_storage.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace BitTorrent {

// The files of the torrent file at `torrentFile`, pad entries left out; nothing when it does not load.
std::optional<std::vector<TorrentFileEntry>> ReadTorrentFileList(const std::filesystem::path& torrentFile);

// The bytes of every file that is not a pad entry.
uint64_t PayloadSize(const lt::file_storage& files);

struct WantedSelection {
  std::vector<lt::download_priority_t> priorities;  // one per file, pad entries included
  uint64_t wantedBytes = 0;
};

// Priority 1 for every file whose path, or whose path without its first folder, is one of `names`;
// priority 0 for every other file.
WantedSelection SelectWantedFiles(const lt::file_storage& files, const std::vector<std::string>& names);

// The entries of the files whose priority is above 0.
std::vector<TorrentFileEntry> WantedEntries(const lt::file_storage& files,
                                            const std::vector<lt::download_priority_t>& priorities);

// The pieces that hold a part of a file whose priority is above 0 (a file past the end of `priorities` has
// the default priority, as in the library).
lt::typed_bitfield<lt::piece_index_t> WantedPieces(const lt::file_storage& files,
                                                   const std::vector<lt::download_priority_t>& priorities);

// Why the torrent's files cannot be placed under `saveFolder`, or nothing when they can: the folder must
// be an existing writable folder, every file must resolve inside it, and what already exists on a file's
// way must be a folder, and at its place a regular file.
std::optional<std::string> FindPlacementProblem(const lt::file_storage& files,
                                                const std::filesystem::path& saveFolder);

}  // namespace BitTorrent
