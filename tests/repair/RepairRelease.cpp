/*
 * Lays out on disk what a server offers for a repair, so tests can run against real files. Game
 * files are copied into a seed folder first, and the torrent is then made from that copy, so both
 * hold the same bytes. The launcher part takes the same path through MakeTorrentFile, and the
 * history document is written last. PieceSize and BytesOfPiecesHolding read finished torrents
 * back, so they need a publish before them.
 */
#include "tests/repair/RepairRelease.h"

#include "documents/PatchServerDocuments.h"
#include "torrent/TorrentMaker.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <libtorrent/torrent_info.hpp>

#include <set>

namespace RepairTest {
namespace fs = std::filesystem;
namespace {

// A failed ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void MakeTorrentFile(const fs::path& content, const std::string& webSeed, const fs::path& torrentFile)
{
  BitTorrent::TorrentMakeOptions options;
  options.v1Only = true;
  options.webSeeds = {webSeed};
  BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(content, options);
  ASSERT_FALSE(made.data.empty()) << made.error;
  WriteBytes(torrentFile, std::string(made.data.begin(), made.data.end()));
}

}  // namespace

void PublishRepairPackage(const GameTree& tree, const fs::path& serverRoot, const std::string& serverUrl)
{
  const fs::path seed = serverRoot / "seed/1.0.3";
  // Starts from an empty seed: leftovers would stay among the seed's files, and the copy_file
  // below throws when its target exists.
  fs::remove_all(seed);
  fs::create_directories(seed);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.Root())) {
    const fs::path relative = fs::relative(entry.path(), tree.Root());
    // Only the first path component is compared, so "Patches/a" is left out while "data/Patches/a"
    // is copied. Empty folders are not copied, as folders are made only for files.
    if (entry.is_regular_file() && relative != GameTree::kVersionFile && relative.begin()->string() != "Patches") {
      fs::create_directories((seed / relative).parent_path());
      fs::copy_file(entry.path(), seed / relative);
    }
  }
  ASSERT_NO_FATAL_FAILURE(MakeTorrentFile(seed, serverUrl + "seed/", serverRoot / "patch" / kRipTorrentFile));

  ASSERT_NO_FATAL_FAILURE(PublishLauncherTorrent(tree / "bin/Launcher.exe", serverRoot, serverUrl));

  // copy_file makes no folders, so "patch/repair" has to exist by now.
  fs::copy_file(tree / GameTree::kVersionFile, serverRoot / "patch" / kVersionFile, fs::copy_options::overwrite_existing);

  PatchesTree history;
  history.m_ripTorrentFile = kRipTorrentFile;
  history.m_versionFile = kVersionFile;
  history.m_oldVersionNumber = "1.0.0";
  history.m_versions = {{"1.0.3", false, {}}};
  WriteBytes(serverRoot / "patch/PatchesHistory.xdb", Xml::WriteDocument(history));
}

int PieceSize(const fs::path& serverRoot)
{
  lt::torrent_info info((serverRoot / "patch" / kRipTorrentFile).string());
  return info.piece_length();
}

void PublishLauncherTorrent(const fs::path& launcherExe, const fs::path& serverRoot, const std::string& serverUrl)
{
  const fs::path launcher = serverRoot / "launcher/Launcher";
  fs::create_directories(launcher);
  fs::copy_file(launcherExe, launcher / "Launcher.exe", fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(MakeTorrentFile(launcher, serverUrl + "launcher/", serverRoot / "patch/Launcher.torrent"));
}

uint64_t BytesOfPiecesHolding(const fs::path& torrentFile, const std::vector<std::string>& files)
{
  lt::torrent_info info(torrentFile.string());
  const lt::file_storage& storage = info.files();
  const std::set<std::string> wanted(files.begin(), files.end());
  std::set<lt::piece_index_t> pieces;
  size_t found = 0;
  for (const lt::file_index_t file : storage.file_range()) {
    // file_path starts with the torrent's name: "1.0.3/data/a.pak" becomes "data/a.pak".
    const std::string path = fs::path(storage.file_path(file)).lexically_relative(storage.name()).generic_string();
    // An empty file lies in no piece, and its last offset would be -1.
    if (!wanted.count(path) || storage.file_size(file) == 0)
      continue;
    ++found;
    // The first and last byte give the piece range. With 16384-byte pieces, 30000 bytes starting
    // at offset 10000 end at 39999, so pieces 0 to 2 count. The set counts a piece shared by two
    // files once.
    const lt::peer_request first = storage.map_file(file, 0, 1);
    const lt::peer_request last = storage.map_file(file, storage.file_size(file) - 1, 1);
    for (lt::piece_index_t piece = first.piece; piece <= last.piece; ++piece)
      pieces.insert(piece);
  }
  EXPECT_EQ(found, wanted.size()) << "a file is not in the torrent, or empty";
  uint64_t bytes = 0;
  // Sizes are asked piece by piece because the last one may be shorter.
  for (const lt::piece_index_t piece : pieces)
    bytes += uint64_t(info.piece_size(piece));
  return bytes;
}

}  // namespace RepairTest
