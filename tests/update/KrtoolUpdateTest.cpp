// The real krtool binary: `route` over a patch history and `patch-request` for an installation against nginx
// on 127.0.0.1. The server documents, the installation's version file and its settings are made by krtool and
// the test.
#include "tests/io/TempFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/NginxServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;

json Update(const std::string& to, int weight, int id)
{
  return {{"beaten", false}, {"dudeVuvodudID", id}, {"weight", weight}, {"patchedTo", to},
          {"torrentFile", "torrents/" + to + ".torrent"}};
}

// 1.0.0 -> 1.0.1 (a tool run of its own) -> 1.0.2 -> 1.0.3 -> 1.0.4.
json History()
{
  json versions = json::array();
  versions.push_back({{"versionNumber", "1.0.0"}, {"updates", {Update("1.0.1", 1, 0)}}});
  versions.push_back({{"versionNumber", "1.0.1"}, {"updates", {Update("1.0.2", 10, 1)}}});
  versions.push_back({{"versionNumber", "1.0.2"}, {"updates", {Update("1.0.3", 5, 1)}}});
  versions.push_back({{"versionNumber", "1.0.3"}, {"updates", {Update("1.0.4", 5, 1)}}});
  versions.push_back({{"versionNumber", "1.0.4"}, {"updates", json::array()}});
  return {{"oldVersionNumber", "1.0.0"}, {"versions", versions}};
}

class KrtoolUpdateTest : public testing::Test {
protected:
  TestSupport::ProcessOutcome Krtool(std::vector<std::string> args) const
  {
    args.insert(args.begin(), KRTOOL_PATH);
    return TestSupport::RunProcess(args);
  }

  // Writes `document` of TYPE as `relative` under the server folder with `krtool doc make`.
  void MakeDocument(const std::string& type, const json& document, const std::string& relative) const
  {
    const fs::path source = m_server.WriteFile("document.json", document.dump());
    const TestSupport::ProcessOutcome made = Krtool({"doc", "make", type, source.string(), (m_server / relative).string()});
    ASSERT_EQ(made.m_exitCode, 0) << made.m_err;
  }

  // The route's patchedTo values, or the error when there is none.
  static std::vector<std::string> Targets(const json& printed)
  {
    std::vector<std::string> targets;
    for (const json& step : printed.value("route", json::array()))
      targets.push_back(step["patchedTo"]);
    return targets;
  }

  TempFolder m_server;
};

TEST_F(KrtoolUpdateTest, RoutePrintsTheLaunchersRoute)
{
  fs::create_directories(m_server / "patch");
  MakeDocument("PatchesTree", History(), "patch/PatchesHistory.xdb");
  const std::string history = (m_server / "patch/PatchesHistory.xdb").string();

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> targets;
    bool isOld;
  };
  const Case cases[] = {
      {{"1.0.1", "--release", "1.0.3"}, 0, {"1.0.2", "1.0.3"}, false},
      {{"1.0.1", "--future"}, 0, {"1.0.2", "1.0.3", "1.0.4"}, false},
      {{"1.0.1"}, 0, {"1.0.2", "1.0.3", "1.0.4"}, false},  // limited to the newest version listed
      {{"1.0.0", "--future"}, 0, {"1.0.1"}, true},         // the next patch needs another tool run
      {{"1.0.4"}, 0, {}, false},
      {{"0.9", "--future"}, 1, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"route", history};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TestSupport::ProcessOutcome outcome = Krtool(args);
    SCOPED_TRACE(c.args[0] + " " + outcome.m_out + outcome.m_err);
    EXPECT_EQ(outcome.m_exitCode, c.exitCode);
    const json printed = json::parse(outcome.m_out);
    EXPECT_EQ(Targets(printed), c.targets);
    EXPECT_EQ(printed["isOld"], c.isOld);
    EXPECT_EQ(printed["newestVersion"], "1.0.4");
    EXPECT_EQ(printed.value("error", 0), c.exitCode == 0 ? 0 : -2);
  }

  const json first = json::parse(Krtool({"route", history, "1.0.1", "--release", "1.0.2"}).m_out)["route"][0];
  EXPECT_EQ(first, (json{{"patchedTo", "1.0.2"}, {"torrentFile", "torrents/1.0.2.torrent"}, {"weight", 10},
                         {"dudeVuvodudID", 1}}));

  m_server.WriteFile("garbage.xdb", "not a history");
  const TestSupport::ProcessOutcome garbage = Krtool({"route", (m_server / "garbage.xdb").string(), "1.0.1"});
  EXPECT_EQ(garbage.m_exitCode, 1);
  EXPECT_THAT(garbage.m_err, HasSubstr("-3"));
  EXPECT_EQ(Krtool({"route", history}).m_exitCode, 2);
  EXPECT_EQ(Krtool({"route", history, "1.0.1", "--future", "--release", "1.0.2"}).m_exitCode, 2);
}

TEST_F(KrtoolUpdateTest, PatchRequestTellsWhatThePageWouldBeTold)
{
  fs::create_directories(m_server / "patch" / "torrents");
  MakeDocument("PatchesTree", History(), "patch/PatchesHistory.xdb");
  MakeDocument("CurrentVersion", {{"gameVersion", "1.0.3"}}, "patch/CurrentVersion.xdb");
  for (const char* version : {"1.0.1", "1.0.2", "1.0.3", "1.0.4"})
    m_server.WriteFile(std::string("patch/torrents/") + version + ".torrent", std::string("torrent of ") + version);
  std::optional<TestSupport::NginxServer> nginx(std::in_place, m_server.Path());
  ASSERT_TRUE(nginx->IsReady());

  TempFolder game;
  fs::create_directories(game / "Profiles");
  fs::create_directories(game / "data");
  game.WriteFile("data/game.pak", "game data");
  game.WriteFile("Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPath = \"/patch/\"\nhostPort = " +
                                              std::to_string(nginx->Port()) + "\n");
  const TestSupport::ProcessOutcome made =
      Krtool({"version", "make", game.Path().string(), "1.0.1", std::string(KR_DEV_KEY_DIR) + "/dev.key.der",
              (game / "Profiles/game.version").string()});
  ASSERT_EQ(made.m_exitCode, 0) << made.m_err;

  TestSupport::ProcessOutcome outcome = Krtool({"patch-request", game.Path().string()});
  EXPECT_EQ(outcome.m_exitCode, 0) << outcome.m_err;
  json printed = json::parse(outcome.m_out);
  EXPECT_EQ(printed["installed"], "1.0.1");
  EXPECT_EQ(printed["outcome"], "patches");
  EXPECT_EQ(printed["isOld"], false);
  EXPECT_EQ(printed["page"], (json{"Patching.OnAnswer", "false", "1.0.2", "1.0.3"}));
  ASSERT_EQ(printed["patches"].size(), 2u);
  EXPECT_EQ(printed["patches"][1],
            (json{{"patchedTo", "1.0.3"}, {"torrentFile", "torrents/1.0.3.torrent"}, {"torrentBytes", 16}}));

  MakeDocument("CurrentVersion", {{"gameVersion", "1.0.1"}}, "patch/CurrentVersion.xdb");
  printed = json::parse(Krtool({"patch-request", game.Path().string()}).m_out);
  EXPECT_EQ(printed["outcome"], "no patches");
  EXPECT_EQ(printed["advancePatch"], false);

  MakeDocument("CurrentVersion", {{"gameVersion", "1.0.1"}, {"launcherVersion", "7"}}, "patch/CurrentVersion.xdb");
  EXPECT_EQ(json::parse(Krtool({"patch-request", game.Path().string()}).m_out)["outcome"], "launcher update");

  m_server.WriteFile("patch/CurrentVersion.xdb", "no document");
  outcome = Krtool({"patch-request", game.Path().string()});
  EXPECT_EQ(outcome.m_exitCode, 1);
  printed = json::parse(outcome.m_out);
  EXPECT_EQ(printed["outcome"], "logic error");
  EXPECT_EQ(printed["code"], -3);

  nginx.reset();
  outcome = Krtool({"patch-request", game.Path().string()});
  EXPECT_EQ(outcome.m_exitCode, 1);
  printed = json::parse(outcome.m_out);
  EXPECT_EQ(printed["outcome"], "server error");
  EXPECT_EQ(printed["code"], 8);

  fs::remove(game / "Profiles/game.version");
  EXPECT_EQ(Krtool({"patch-request", game.Path().string()}).m_exitCode, 1);
}

}  // namespace
