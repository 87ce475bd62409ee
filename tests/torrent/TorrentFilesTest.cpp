#include "torrent/TorrentFiles.h"

#include "tests/torrent/TorrentTestSupport.h"

#include <gtest/gtest.h>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/torrent_info.hpp>

namespace BitTorrent {
namespace {
namespace fs = std::filesystem;
using Fixtures::WriteContentFile;

std::shared_ptr<lt::torrent_info> LoadInfo(const std::vector<char>& data)
{
  lt::error_code error;
  auto info = std::make_shared<lt::torrent_info>(data, error, lt::from_span);
  EXPECT_FALSE(error) << error.message();
  return info;
}

// "Pack" with three files of odd sizes: a hybrid torrent of it holds pad entries between them.
class PackTorrent : public ::testing::Test {
protected:
  void SetUp() override
  {
    WriteContentFile(m_folder / "Pack/data/a.pak", 40000, 1);
    WriteContentFile(m_folder / "Pack/data/b.patch", 20000, 2);
    WriteContentFile(m_folder / "Pack/c.txt", 5000, 3);
    m_info = LoadInfo(MakeTorrent(m_folder / "Pack", {}).data);
  }
  const lt::file_storage& Files() const { return m_info->files(); }

  std::vector<std::string> WantedPaths(const std::vector<lt::download_priority_t>& priorities) const
  {
    std::vector<std::string> paths;
    for (const TorrentFileEntry& entry : WantedEntries(Files(), priorities))
      paths.push_back(entry.path);
    return paths;
  }

  TempFolder m_folder;
  std::shared_ptr<lt::torrent_info> m_info;
};

TEST_F(PackTorrent, PayloadSizeLeavesOutPadEntries)
{
  int pads = 0;
  for (lt::file_index_t i : Files().file_range())
    pads += Files().pad_file_at(i);
  ASSERT_GT(pads, 0) << "a hybrid torrent of several files is padded";
  EXPECT_EQ(PayloadSize(Files()), 65000u);
  EXPECT_GT(uint64_t(Files().total_size()), 65000u);
}

TEST_F(PackTorrent, SelectsFilesByPathOrByPathWithoutFirstFolder)
{
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> wanted;
    uint64_t bytes;
  } cases[] = {
      {{"Pack/data/a.pak"}, {"Pack/data/a.pak"}, 40000},
      {{"data/a.pak", "c.txt"}, {"Pack/c.txt", "Pack/data/a.pak"}, 45000},
      {{"Pack/c.txt", "data/b.patch"}, {"Pack/c.txt", "Pack/data/b.patch"}, 25000},
      {{"a.pak", "Pack", "ack/c.txt", "Pack/data/a.pak/"}, {}, 0},
      {{}, {}, 0},
  };
  for (const Case& c : cases) {
    WantedSelection selection = SelectWantedFiles(Files(), c.names);
    ASSERT_EQ(selection.priorities.size(), size_t(Files().num_files()));
    EXPECT_EQ(selection.wantedBytes, c.bytes) << ::testing::PrintToString(c.names);
    EXPECT_EQ(WantedPaths(selection.priorities), c.wanted) << ::testing::PrintToString(c.names);
    for (lt::file_index_t i : Files().file_range()) {
      if (Files().pad_file_at(i)) {
        EXPECT_EQ(selection.priorities[size_t(static_cast<int>(i))], lt::dont_download);
      }
    }
  }
}

TEST_F(PackTorrent, WantedEntriesCarrySizesAndSkipPads)
{
  std::vector<lt::download_priority_t> all(size_t(Files().num_files()), lt::default_priority);
  std::vector<TorrentFileEntry> entries = WantedEntries(Files(), all);
  ASSERT_EQ(entries.size(), 3u);
  uint64_t total = 0;
  for (const TorrentFileEntry& entry : entries) {
    EXPECT_EQ(entry.path.find(".pad"), std::string::npos) << entry.path;
    total += entry.size;
  }
  EXPECT_EQ(total, 65000u);
}

TEST_F(PackTorrent, WantedPiecesAreThePiecesOfTheWantedFiles)
{
  // The hybrid torrent starts each file at a piece of 16 KiB, in the order of their paths: c.txt (5000 bytes)
  // fills piece 0, data/a.pak (40000) pieces 1 to 3, data/b.patch (20000) 4 and 5.
  ASSERT_EQ(Files().piece_length(), 16384);
  ASSERT_EQ(Files().num_pieces(), 6);
  auto bits = [](const lt::typed_bitfield<lt::piece_index_t>& pieces) {
    std::string text;
    for (lt::piece_index_t piece : pieces.range())
      text += pieces.get_bit(piece) ? '1' : '0';
    return text;
  };
  struct Case {
    std::vector<std::string> names;
    const char* pieces;
  } cases[] = {
      {{"data/a.pak"}, "011100"},
      {{"data/b.patch"}, "000011"},
      {{"c.txt", "data/b.patch"}, "100011"},
      {{}, "000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bits(WantedPieces(Files(), SelectWantedFiles(Files(), c.names).priorities)), c.pieces)
        << ::testing::PrintToString(c.names);
  // Files the priorities do not reach have the library's default priority.
  EXPECT_EQ(bits(WantedPieces(Files(), {})), "111111");
}

TEST_F(PackTorrent, PlacementNeedsAFolderAndRoomForEveryFile)
{
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool placeable;
  } cases[] = {
      {"empty folder", [](const fs::path&) {}, true},
      {"files already there", [](const fs::path& at) { WriteContentFile(at / "Pack/data/a.pak", 10, 9); }, true},
      {"file where a folder goes", [](const fs::path& at) { WriteContentFile(at / "Pack/data", 10, 9); }, false},
      {"folder where a file goes", [](const fs::path& at) { fs::create_directories(at / "Pack/c.txt"); }, false},
      {"folder missing", [](const fs::path& at) { fs::remove(at); }, false},
      {"file instead of the folder", [](const fs::path& at) {
         fs::remove(at);
         WriteContentFile(at, 10, 9);
       }, false},
  };
  for (const Case& c : cases) {
    TempFolder target;
    const fs::path save = target / "save";
    fs::create_directories(save);
    c.prepare(save);
    EXPECT_EQ(!FindPlacementProblem(Files(), save).has_value(), c.placeable) << c.name;
  }
}

TEST(TorrentFiles, SingleFileTorrentIsWantedByItsName)
{
  TempFolder folder;
  WriteContentFile(folder / "single.bin", 30000, 4);
  auto info = LoadInfo(MakeTorrent(folder / "single.bin", {}).data);
  EXPECT_EQ(SelectWantedFiles(info->files(), {"single.bin"}).wantedBytes, 30000u);
  EXPECT_EQ(SelectWantedFiles(info->files(), {"other.bin"}).wantedBytes, 0u);
}

// A torrent from outside names its files: "..", absolute and symlink entries must not lead out of the
// save folder. The library rewrites them on loading; this pins that down for the version we build with.
TEST(TorrentFiles, HostilePathsStayInsideTheSaveFolder)
{
  lt::entry torrent;
  lt::entry& info = torrent["info"];
  info["name"] = "..";
  info["piece length"] = 16384;
  lt::entry::list_type files;
  auto add = [&](std::vector<std::string> path, int length, std::vector<std::string> link = {}) {
    lt::entry file;
    file["length"] = length;
    file["path"] = lt::entry::list_type(path.begin(), path.end());
    if (!link.empty()) {
      file["attr"] = "l";
      file["symlink path"] = lt::entry::list_type(link.begin(), link.end());
    }
    files.push_back(file);
  };
  add({"..", "..", "evil.txt"}, 100);
  add({"/etc", "passwd"}, 100);
  add({"a", "..", "..", "..", "b.txt"}, 100);
  add({"link"}, 0, {"..", "..", "..", "etc", "passwd"});
  info["files"] = files;
  info["pieces"] = std::string(20, 'x');
  std::vector<char> data;
  lt::bencode(std::back_inserter(data), torrent);
  auto loaded = LoadInfo(data);
  ASSERT_TRUE(loaded);

  TempFolder folder;
  const fs::path save = folder / "save";
  fs::create_directories(save);
  EXPECT_FALSE(FindPlacementProblem(loaded->files(), save).has_value());
  auto inside = [&](const std::string& relative) {
    fs::path resolved = (save / relative).lexically_normal();
    return resolved.string().rfind(save.string() + "/", 0) == 0;
  };
  const lt::file_storage& storage = loaded->files();
  for (lt::file_index_t i : storage.file_range()) {
    EXPECT_TRUE(inside(storage.file_path(i))) << storage.file_path(i);
    if (storage.file_flags(i) & lt::file_storage::flag_symlink) {
      EXPECT_TRUE(inside(storage.symlink(i))) << storage.symlink(i);
    }
  }
}

}  // namespace
}  // namespace BitTorrent
