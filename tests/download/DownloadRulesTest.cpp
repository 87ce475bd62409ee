// The rules under the download jobs: the reserve-channel rule, the torrent files' names and space test,
// the disk-space checker on a real file system, the download log, and the publisher's settings of the
// download session.
#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/download/DiskSpaceChecker.h"
#include "launcher/download/DownloadSession.h"
#include "launcher/download/DownloaderLog.h"
#include "launcher/download/PatchTorrentFiles.h"
#include "launcher/download/ReserveChannelRule.h"
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace TorrentsBased;
using namespace PatchesDownload;

TEST(ReserveChannelRule, ChoosesTheLimitFromTheRequestAndTheMeasuredSpeed)
{
  struct Step {
    double requested;
    double measured;
    double limit;
    bool pause;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"little left beside the reservation", {{50, 60, 20, true}}},
      {"a larger reservation gives up the difference", {{50, 200, 150, true}, {80, 200, 170, true}}},
      {"an unchanged request keeps the limit", {{50, 60, 20, true}, {50.00005, 500, 20, false}}},
      {"a smaller request keeps the limit", {{80, 300, 220, true}, {30, 300, 220, false}, {60, 300, 270, true}}},
      {"nothing flowing", {{50, 0, 100, false}, {40, 0.0001, 100, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReserveChannelRule rule;
    for (const Step& step : c.steps) {
      ReserveChannelRule::Decision decision = rule.Apply(step.requested, step.measured);
      EXPECT_DOUBLE_EQ(decision.limit, step.limit) << step.requested;
      EXPECT_EQ(decision.pauseSession, step.pause) << step.requested;
    }
  }
  ReserveChannelRule rule;
  rule.Apply(50, 60);
  rule.Clear();
  EXPECT_EQ(rule.GetLimit(), -1);
  EXPECT_DOUBLE_EQ(rule.Apply(50, 500).limit, 450) << "a request after clearing counts from nothing";
}

TEST(PatchTorrentFiles, NamesStayInsideThePatchFolder)
{
  const fs::path folder = "/game/Patches";
  struct Case {
    const char* name;
    std::optional<fs::path> path;
  };
  const Case cases[] = {
      {"1.0.2.torrent", folder / "1.0.2.torrent"},
      {"torrents/1.0.2.torrent", folder / "torrents/1.0.2.torrent"},
      {"./a/../b.torrent", folder / "b.torrent"},
      {"", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"../Launcher.exe", std::nullopt},
      {"torrents/../../bin/x.torrent", std::nullopt},
      {"torrents/..", std::nullopt},
      {"torrents/", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TorrentFilePath(folder, c.name), c.path) << c.name;
}

// Answers from a fixed number of free bytes and records what it was asked.
class FixedSpace final : public IDiskSpaceChecker {
public:
  explicit FixedSpace(double available) : m_available(available) {}
  bool IsEnough(double bytes) const override
  {
    m_asked.push_back(bytes);
    return m_available > bytes;
  }
  double m_available;
  mutable std::vector<double> m_asked;
};

TEST(PatchTorrentFiles, NeedMoreThanOnePointThreeTimesTheirSizeFree)
{
  TempFolder folder;
  PatchInfos patches;
  patches.m_patches.push_back(MakeStrong<PatchInfo>("1.0.2", PatchInfo::kRoutePatch, "a.torrent", std::string(1000, 'a')));
  patches.m_patches.push_back(MakeStrong<PatchInfo>("1.0.3", PatchInfo::kRoutePatch, "b.torrent", std::string(2000, 'b')));

  FixedSpace exactly(1.3 * 1000);
  EXPECT_EQ(WriteTorrentFiles(patches, folder.Path(), exactly), TorrentFilesResult::kNoSpace);
  EXPECT_FALSE(fs::exists(folder / "a.torrent"));

  FixedSpace forTheFirst(1.3 * 1000 + 1);
  EXPECT_EQ(WriteTorrentFiles(patches, folder.Path(), forTheFirst), TorrentFilesResult::kNoSpace);
  EXPECT_EQ(fs::file_size(folder / "a.torrent"), 1000u) << "written before the second failed";
  EXPECT_EQ(forTheFirst.m_asked, (std::vector<double>{1300, 2600}));

  FixedSpace plenty(1e9);
  EXPECT_EQ(WriteTorrentFiles(patches, folder.Path(), plenty), TorrentFilesResult::kOk);
  EXPECT_EQ(ReadWholeFile(folder / "b.torrent"), std::string(2000, 'b'));
  EXPECT_EQ(WriteTorrentFiles(PatchInfos(), folder.Path(), plenty), TorrentFilesResult::kNoPatches);
  EXPECT_EQ(WriteTorrentFiles(patches, fs::path(), plenty), TorrentFilesResult::kNoPatches);
}

TEST(DiskSpaceChecker, AsksTheFileSystemOfTheFolder)
{
  TempFolder folder;
  Strong<IDiskSpaceChecker> checker = CreateDiskSpaceChecker(folder.Path());
  ASSERT_TRUE(checker);
  EXPECT_TRUE(checker->IsEnough(0));
  EXPECT_FALSE(checker->IsEnough(1e18)) << "an exabyte";
  EXPECT_FALSE(CreateDiskSpaceChecker(folder / "missing")->IsEnough(0)) << "nothing to ask";
  EXPECT_FALSE(CreateDiskSpaceChecker(fs::path()));
}

}  // namespace

namespace {

TEST(DownloaderLog, LinesAreStampedWithTheUtcTimePaddedWithBlanks)
{
  const struct {
    std::time_t when;
    const char* line;
  } cases[] = {
      {0, "[ 0: 0: 0] speed\n"},
      {3723, "[ 1: 2: 3] speed\n"},
      {86399, "[23:59:59] speed\n"},
      {1700000000 + 45, "[22:14: 5] speed\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TorrentsBased::DownloaderLogLine("speed", c.when), c.line) << c.when;
}

TEST(DownloaderLog, AppendsToTheFileInTheWorkingFolderOnlyWhenEnabled)
{
  TempFolder folder;
  fs::path old = fs::current_path();
  fs::current_path(folder.Path());
  folder.WriteFile(TorrentsBased::kDownloaderLogName, "earlier run\n");

  Config::LinkKeyTable();
  GlobalVar logEnabled("logEnabled");
  logEnabled.Set(false);
  TorrentsBased::WriteDownloaderLog("not written");
  logEnabled.Set(true);
  TorrentsBased::WriteDownloaderLog("first");
  TorrentsBased::WriteDownloaderLog("second");
  logEnabled.Set(false);
  fs::current_path(old);

  std::ifstream file(folder / TorrentsBased::kDownloaderLogName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier run");
  EXPECT_EQ(lines[1].substr(10), " first");
  EXPECT_EQ(lines[2].substr(10), " second");
}

TEST(DownloadSession, ThePublishersWebSeedSettingsReachTheEngine)
{
  Config::LinkKeyTable();
  const BitTorrent::WebSeedFallback engine;
  const BitTorrent::WebSeedFallback defaults = MakeDownloadConfig().webSeedFallback;
  EXPECT_EQ(defaults.peerRateFloor, engine.peerRateFloor);
  EXPECT_EQ(defaults.leadRate, engine.leadRate);
  EXPECT_EQ(defaults.alwaysOn, engine.alwaysOn);

  GlobalVar floor("webSeedPeerRateFloor"), lead("webSeedLeadRate"), alwaysOn("webSeedAlwaysOn");
  floor.Set(4096);
  lead.Set(-1);
  alwaysOn.Set(true);
  const BitTorrent::WebSeedFallback set = MakeDownloadConfig().webSeedFallback;
  floor.Set(engine.peerRateFloor);
  lead.Set(engine.leadRate);
  alwaysOn.Set(engine.alwaysOn);
  EXPECT_EQ(set.peerRateFloor, 4096);
  EXPECT_EQ(set.leadRate, 0) << "a negative rate holds nothing";
  EXPECT_TRUE(set.alwaysOn);
}

}  // namespace
