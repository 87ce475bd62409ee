/*
 * Turns a path into bencoded torrent bytes in memory: it lists the files, sets the options, hashes
 * the pieces, then encodes. Failures come back as text in the result, standard exceptions from the
 * library included.
 */
#include "torrent/TorrentMaker.h"

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>

#include <exception>
#include <iterator>
#include <system_error>

namespace BitTorrent {
namespace fs = std::filesystem;

MadeTorrent MakeTorrent(const fs::path& content, const TorrentMakeOptions& options)
{
  MadeTorrent made;
  std::error_code error;
  fs::path path = fs::absolute(content, error).lexically_normal();
  // "/a/b/" has an empty last element; dropping it makes the parent "/a", where hashing looks for
  // "b".
  if (!path.has_filename())
    path = path.parent_path();
  if (error || !fs::exists(path, error)) {
    made.error = "no such file or folder: " + content.string();
    return made;
  }
  try {
    lt::file_storage files;
    lt::add_files(files, path.string());
    if (files.num_files() == 0) {
      made.error = "no files in " + content.string();
      return made;
    }
    // A piece size of 0 lets the library choose one.
    lt::create_torrent creator(files, 0, options.v1Only ? lt::create_torrent::v1_only : lt::create_flags_t{});
    creator.set_creator("krtool");
    for (const std::string& url : options.webSeeds)
      creator.add_url_seed(url);
    for (size_t tier = 0; tier < options.trackers.size(); ++tier)
      creator.add_tracker(options.trackers[tier], int(tier));
    lt::error_code hashError;
    // Paths in the file list start with the content's own name, so they resolve from its parent.
    lt::set_piece_hashes(creator, path.parent_path().string(), hashError);
    if (hashError) {
      made.error = "can't hash " + content.string() + ": " + hashError.message();
      return made;
    }
    lt::bencode(std::back_inserter(made.data), creator.generate());
  } catch (const std::exception& e) {
    made.data.clear();
    made.error = e.what();
  }
  return made;
}

}  // namespace BitTorrent
