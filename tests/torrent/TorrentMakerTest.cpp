#include "torrent/TorrentMaker.h"

#include "tests/torrent/TorrentTestSupport.h"

#include <gtest/gtest.h>
#include <libtorrent/announce_entry.hpp>
#include <libtorrent/torrent_info.hpp>

namespace BitTorrent {
namespace {
namespace fs = std::filesystem;

std::shared_ptr<lt::torrent_info> Load(const MadeTorrent& made)
{
  lt::error_code error;
  auto info = std::make_shared<lt::torrent_info>(made.data, error, lt::from_span);
  EXPECT_FALSE(error) << error.message();
  return error ? nullptr : info;
}

TEST(TorrentMaker, MakesHybridOrV1TorrentsOfAFolderWithWebSeeds)
{
  TempFolder folder;
  Fixtures::WriteContentFile(folder / "Patch-2/one.pak", 70000, 1);
  Fixtures::WriteContentFile(folder / "Patch-2/sub/two.pak", 1000, 2);
  for (bool v1Only : {false, true}) {
    TorrentMakeOptions options;
    options.v1Only = v1Only;
    options.webSeeds = {"http://cdn-a.example/", "http://cdn-b.example/files/"};
    auto info = Load(MakeTorrent(folder / "Patch-2/", options));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name(), "Patch-2");
    EXPECT_TRUE(info->v1());
    EXPECT_EQ(info->v2(), !v1Only);
    EXPECT_TRUE(info->trackers().empty());
    std::vector<std::string> seeds;
    for (const lt::web_seed_entry& seed : info->web_seeds())
      seeds.push_back(seed.url);
    EXPECT_EQ(seeds, options.webSeeds);
    std::vector<std::string> paths;
    for (lt::file_index_t i : info->files().file_range())
      if (!info->files().pad_file_at(i))
        paths.push_back(info->files().file_path(i));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Patch-2/one.pak", "Patch-2/sub/two.pak"}));
  }
}

TEST(TorrentMaker, WritesTheTrackersOneTierEachInTheirOrder)
{
  TempFolder folder;
  Fixtures::WriteContentFile(folder / "Patch-3/one.pak", 1000, 3);
  TorrentMakeOptions options;
  options.trackers = {"http://tracker-a.example:6969/announce", "udp://tracker-b.example:6969"};
  auto info = Load(MakeTorrent(folder / "Patch-3", options));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->trackers().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(info->trackers()[i].url, options.trackers[i]);
    EXPECT_EQ(info->trackers()[i].tier, i);
  }
}

TEST(TorrentMaker, RefusesMissingOrEmptyContent)
{
  TempFolder folder;
  fs::create_directories(folder / "empty");
  for (const char* name : {"missing", "empty"}) {
    MadeTorrent made = MakeTorrent(folder / name, {});
    EXPECT_TRUE(made.data.empty()) << name;
    EXPECT_NE(made.error.find(name), std::string::npos) << made.error;
  }
}

}  // namespace
}  // namespace BitTorrent
