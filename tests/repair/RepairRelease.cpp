#include "tests/repair/RepairRelease.h"

#include "documents/PatchServerDocuments.h"
#include "torrent/TorrentMaker.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>
#include <libtorrent/torrent_info.hpp>

namespace RepairTest {
namespace fs = std::filesystem;
namespace {

void MakeTorrentFile(const fs::path& content, const std::string& webSeed, const fs::path& torrentFile)
{
  torrent::TorrentMakeOptions options;
  options.v1Only = true;
  options.webSeeds = {webSeed};
  torrent::MadeTorrent made = torrent::MakeTorrent(content, options);
  ASSERT_FALSE(made.data.empty()) << made.error;
  WriteBytes(torrentFile, std::string(made.data.begin(), made.data.end()));
}

}  // namespace

void PublishRepairPackage(const GameTree& tree, const fs::path& serverRoot, const std::string& serverUrl)
{
  const fs::path seed = serverRoot / "seed/1.0.3";
  fs::remove_all(seed);
  fs::create_directories(seed);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.Root())) {
    const fs::path relative = fs::relative(entry.path(), tree.Root());
    if (entry.is_regular_file() && relative != GameTree::kVersionFile && relative.begin()->string() != "Patches") {
      fs::create_directories((seed / relative).parent_path());
      fs::copy_file(entry.path(), seed / relative);
    }
  }
  ASSERT_NO_FATAL_FAILURE(MakeTorrentFile(seed, serverUrl + "seed/", serverRoot / "patch" / kRipTorrentFile));

  const fs::path launcher = serverRoot / "launcher/Launcher";
  fs::create_directories(launcher);
  fs::copy_file(tree / "bin/Launcher.exe", launcher / "Launcher.exe", fs::copy_options::overwrite_existing);
  ASSERT_NO_FATAL_FAILURE(MakeTorrentFile(launcher, serverUrl + "launcher/", serverRoot / "patch/Launcher.torrent"));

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

}  // namespace RepairTest
