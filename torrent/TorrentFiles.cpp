/*
 * Walks a torrent's file table in index order to answer what is in it, what a download wants and
 * whether it fits on disk. The priorities that SelectWantedFiles builds are indexed by file, and
 * WantedEntries and WantedPieces read them back by that same index. FindPlacementProblem only
 * looks and creates nothing, so its answer holds for the moment of the call.
 */
#include "torrent/TorrentFiles.h"

#include <libtorrent/torrent_info.hpp>

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <unordered_set>

namespace BitTorrent {
namespace fs = std::filesystem;

std::optional<std::vector<TorrentFileEntry>> ReadTorrentFileList(const fs::path& torrentFile)
{
  lt::error_code error;
  lt::torrent_info info(torrentFile.string(), error);
  if (error)
    return std::nullopt;
  std::vector<TorrentFileEntry> entries;
  const lt::file_storage& files = info.files();
  for (lt::file_index_t i : files.file_range())
    if (!files.pad_file_at(i))
      entries.push_back({files.file_path(i), uint64_t(files.file_size(i))});
  return entries;
}

uint64_t PayloadSize(const lt::file_storage& files)
{
  uint64_t size = 0;
  for (lt::file_index_t i : files.file_range())
    if (!files.pad_file_at(i))
      size += uint64_t(files.file_size(i));
  return size;
}

WantedSelection SelectWantedFiles(const lt::file_storage& files, const std::vector<std::string>& names)
{
  // A repair may want every file of a large tree: look names up in a set, not a list.
  const std::unordered_set<std::string_view> nameSet(names.begin(), names.end());
  auto listed = [&](std::string_view path) { return nameSet.contains(path); };
  WantedSelection selection;
  for (lt::file_index_t i : files.file_range()) {
    bool wanted = false;
    if (!files.pad_file_at(i)) {
      std::string path = files.file_path(i);
      size_t slash = path.find('/');
      // For "game/data/a.pak", both that path and "data/a.pak" match; a path without a slash can
      // only match whole.
      wanted = listed(path) || (slash != std::string::npos && listed(std::string_view(path).substr(slash + 1)));
    }
    // Pushed for pad entries too: skipping one would shift the priorities of all later files.
    selection.priorities.push_back(wanted ? lt::default_priority : lt::dont_download);
    if (wanted)
      selection.wantedBytes += uint64_t(files.file_size(i));
  }
  return selection;
}

std::vector<TorrentFileEntry> WantedEntries(const lt::file_storage& files,
                                            const std::vector<lt::download_priority_t>& priorities)
{
  std::vector<TorrentFileEntry> entries;
  for (lt::file_index_t i : files.file_range()) {
    size_t index = size_t(static_cast<int>(i));
    if (files.pad_file_at(i) || index >= priorities.size() || priorities[index] == lt::dont_download)
      continue;
    entries.push_back({files.file_path(i), uint64_t(files.file_size(i))});
  }
  return entries;
}

lt::typed_bitfield<lt::piece_index_t> WantedPieces(const lt::file_storage& files,
                                                   const std::vector<lt::download_priority_t>& priorities)
{
  lt::typed_bitfield<lt::piece_index_t> wanted(files.num_pieces(), false);
  for (lt::file_index_t i : files.file_range()) {
    const size_t index = size_t(static_cast<int>(i));
    // An empty file holds no byte, so its last offset below would be -1.
    if (files.pad_file_at(i) || files.file_size(i) == 0 ||
        (index < priorities.size() && priorities[index] == lt::dont_download))
      continue;
    // Maps the last byte, not the end: with 4-byte pieces, a 5-byte file at offset 3 fills bytes 3
    // to 7, pieces 0 and 1, while its end would fall in piece 2.
    const lt::piece_index_t last = files.map_file(i, files.file_size(i) - 1, 0).piece;
    for (lt::piece_index_t piece = files.map_file(i, 0, 0).piece; piece <= last; ++piece)
      wanted.set_bit(piece);
  }
  return wanted;
}

std::optional<std::string> FindPlacementProblem(const lt::file_storage& files, const fs::path& saveFolder)
{
  std::error_code error;
  const fs::path folder = fs::absolute(saveFolder, error).lexically_normal();
  if (error || !fs::is_directory(folder, error))
    return "no folder " + saveFolder.string();
  // Making a file in a folder takes search permission as well as write permission.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "folder not writable: " + folder.string();

  for (lt::file_index_t i : files.file_range()) {
    if (files.pad_file_at(i))
      continue;
    const fs::path relative = fs::path(files.file_path(i)).lexically_normal();
    // Normalising leaves any remaining ".." at the front, so the first element is enough to check:
    // "a/../../b" becomes "../b".
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
      return "file outside the folder: " + files.file_path(i);
    fs::path at = folder;
    for (auto part = relative.begin(); part != relative.end(); ++part) {
      at /= *part;
      // Follows symbolic links, so a link to a folder counts as a folder.
      fs::file_status status = fs::status(at, error);
      // Nothing can exist below a missing element, so the rest of this path is free.
      if (!fs::exists(status))
        break;
      bool last = std::next(part) == relative.end();
      if (last ? !fs::is_regular_file(status) : !fs::is_directory(status))
        return "in the way of " + files.file_path(i) + ": " + at.string();
    }
  }
  return std::nullopt;
}

}  // namespace BitTorrent
