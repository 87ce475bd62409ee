// Version comparison, the patch route and the sequence check over small patch histories.
#include "net/PatchRoute.h"
#include "net/VersionCompare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Update {
  std::string to;
  int32_t weight = 1;
  int32_t id = 1;
  bool beaten = false;
};
struct Version {
  std::string number;
  std::vector<Update> updates;
};

// Each update's torrent is named "<from>-<to>-w<weight>", so a test can tell equal targets apart.
PatchesTree MakeTree(const std::vector<Version>& versions)
{
  PatchesTree tree;
  tree.m_oldVersionNumber = "0.9";
  for (const Version& version : versions) {
    PatchesTree::VersionItem item;
    item.m_versionNumber = version.number;
    for (const Update& update : version.updates) {
      PatchesTree::UpdateItem patch;
      patch.m_patchedTo = update.to;
      patch.m_weight = update.weight;
      patch.m_dudeVuvodudID = update.id;
      patch.m_beaten = update.beaten;
      patch.m_torrentFile = version.number + "-" + update.to + "-w" + std::to_string(update.weight);
      item.m_updates.push_back(patch);
    }
    tree.m_versions.push_back(item);
  }
  return tree;
}

const std::vector<Version> kThreeSteps = {
    {"1.0.1", {{"1.0.2", 10, 1}}}, {"1.0.2", {{"1.0.3", 5, 1}}}, {"1.0.3", {}}};

TEST(CompareVersionsTest, ComparesComponentByComponent)
{
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.2", "1.2.0", 0},     {"1.10", "1.9", 1},    {"1.9", "1.10", -1},  {"1.0.1", "1.0.2", -1},
      {"1.x", "0", 0},         {"1.x", "0.0.1", -1},  {"2a", "2", 0},       {"2a.1", "2.0", 1},
      {"", "0.0", 0},          {"1..2", "0", 0},      {" 3.-1", "3", -1},   {"+4", "4.0", 0},
      {"99999999999", "2147483647", 0},                {"-99999999999", "-2147483648", 0},
      {"1.2.3.4", "1.2.3", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(FindRouteTest, RoutesOfTheHistory)
{
  struct Case {
    const char* name;
    std::vector<Version> tree;
    std::string installed;
    std::optional<std::string> release;  // none: not limited to the release
    bool ok;
    std::vector<std::string> torrents;  // the route
  };
  const Case cases[] = {
      {"both patches up to the release", kThreeSteps, "1.0.1", "1.0.3", true, {"1.0.1-1.0.2-w10", "1.0.2-1.0.3-w5"}},
      {"a second tool run stops the route",
       {{"1.0.1", {{"1.0.2", 10, 1}}}, {"1.0.2", {{"1.0.3", 5, 2}}}, {"1.0.3", {}}},
       "1.0.1", "1.0.3", true, {"1.0.1-1.0.2-w10"}},
      {"limited to the release", kThreeSteps, "1.0.1", "1.0.2", true, {"1.0.1-1.0.2-w10"}},
      {"beyond the release when not limited", kThreeSteps, "1.0.1", std::nullopt, true,
       {"1.0.1-1.0.2-w10", "1.0.2-1.0.3-w5"}},
      {"nothing below the release", kThreeSteps, "1.0.1", "1.0.1", true, {}},
      {"equal weights keep the first listed",
       {{"1.0", {{"1.1", 7, 1}, {"1.1", 7, 1}}}, {"1.1", {}}}, "1.0", "1.1", true, {"1.0-1.1-w7"}},
      {"the lighter update wins", {{"1.0", {{"1.1", 7, 1}, {"1.1", 3, 1}}}, {"1.1", {}}}, "1.0", "1.1", true,
       {"1.0-1.1-w3"}},
      {"priced along the chain",
       {{"1.0", {{"1.1", 1, 1}, {"1.2", 5, 1}}}, {"1.1", {{"1.2", 10, 1}}}, {"1.2", {}}}, "1.0", "1.2", true,
       {"1.0-1.2-w5"}},
      {"a beaten update is never chosen",
       {{"1.0", {{"1.1", 1, 1, true}, {"1.1", 9, 1}}}, {"1.1", {}}}, "1.0", "1.1", true, {"1.0-1.1-w9"}},
      {"only a beaten update: no route",
       {{"1.0", {{"1.1", 1, 1, true}}}, {"1.1", {}}}, "1.0", "1.1", false, {}},
      {"only a beaten update on the newest version",
       {{"1.0", {}}, {"1.1", {{"1.2", 1, 1, true}}}}, "1.1", "1.2", true, {}},
      {"installed is the newest", kThreeSteps, "1.0.3", "1.0.3", true, {}},
      {"installed is unknown", kThreeSteps, "0.5", "1.0.3", false, {}},
      {"a route that goes back down",
       {{"1.0", {{"1.2", 1, 1}}}, {"1.2", {{"1.1", 1, 1}}}, {"1.1", {}}, {"1.3", {}}}, "1.0", std::nullopt, false,
       {}},
      {"a cycle of downgrades ends",
       {{"0", {{"1", 1, 1}}}, {"1", {{"2", 1, 1}}}, {"2", {{"1", 1, 1}}}}, "0", std::nullopt, false, {}},
      {"an empty history", {}, "1.0", "1.0", false, {}},
  };
  for (const Case& c : cases) {
    const PatchRoute::Route route = PatchRoute::FindRoute(MakeTree(c.tree), c.installed, c.release);
    EXPECT_EQ(route.m_ok, c.ok) << c.name;
    std::vector<std::string> torrents;
    for (const PatchesTree::UpdateItem& update : route.m_updates)
      torrents.push_back(update.m_torrentFile);
    EXPECT_EQ(torrents, c.torrents) << c.name;
    EXPECT_EQ(route.m_newestVersion, c.tree.empty() ? "" : c.tree.back().number) << c.name;
  }
}

TEST(CheckSequenceTest, FollowsTheBestUpdates)
{
  const PatchesTree tree = MakeTree(
      {{"1.0", {{"1.1", 1, 1}, {"1.2", 5, 1}}}, {"1.1", {{"1.2", 10, 1}}}, {"1.2", {{"1.3", 1, 2}}}, {"1.3", {}}});
  struct Case {
    std::vector<std::string> sequence;
    bool expected;
  };
  const Case cases[] = {
      {{}, true},
      {{"7.7"}, true},                   // fewer than two versions hold whatever they are
      {{"1.0", "1.2", "1.3"}, true},     // the best updates, across a change of tool run
      {{"1.1", "1.2"}, true},
      {{"1.0", "1.1"}, false},           // a patch of the history, but not the best one
      {{"1.0", "1.2", "1.4"}, false},
      {{"1.3", "1.4"}, false},           // no update from 1.3
      {{"0.9", "1.0"}, false},           // 0.9 is not in the history
  };
  for (const Case& c : cases)
    EXPECT_EQ(PatchRoute::CheckSequence(tree, c.sequence), c.expected) << testing::PrintToString(c.sequence);
}

}  // namespace
