// The game flow's view of PlayDock's packs: what is tracked, what is sent, and the progress the page shows.
#include "launcher/game/PackWatch.h"

#include <gtest/gtest.h>

namespace {
using Game::PackWatch;
using PDInterCom::PackInfo;
using PDInterCom::PackInfos;
using PDInterCom::PackState;

// Keeps each request as one line of text in the order sent, so a test can compare the whole
// exchange at once, including that nothing else was sent. It answers true each time, as if the
// sending had worked.
struct RecordingSender : PDInterCom::IRequestSender {
  bool SendGetPackInfos() override
  {
    m_sent.push_back("GetPackInfos");
    return true;
  }
  bool SendPackStates(const std::vector<PackState>& states) override
  {
    std::string text = "PackStates";
    for (const PackState& state : states)
      text += " " + state.m_name + ":" + std::to_string(state.m_enable) + ":" + std::to_string(state.m_priority);
    m_sent.push_back(text);
    return true;
  }
  bool SendAcceptedBuild(int32_t build) override
  {
    m_sent.push_back("AcceptedBuild " + std::to_string(build));
    return true;
  }
  std::vector<std::string> m_sent;
};

// Builds a list as PlayDock would send it. The default build info equals the one the tests give
// their PackWatch, so a list counts as this game's unless a test names another.
PackInfos List(bool full, int32_t serverBuild, std::vector<std::pair<std::string, bool>> packs,
               std::string buildInfo = "1.2.3")
{
  PackInfos infos;
  infos.m_fullPackSet = full;
  infos.m_serverBuild = serverBuild;
  infos.m_buildInfo = buildInfo;
  for (auto& [name, complete] : packs) {
    PackInfo pack;
    pack.m_name = name;
    pack.m_serverBuild = serverBuild;
    // A pack is complete when its ready build has reached the server build: for build 50 a
    // complete pack has 50 and an incomplete one 49.
    pack.m_readyBuild = complete ? serverBuild : serverBuild - 1;
    infos.m_packs.push_back(pack);
  }
  return infos;
}

TEST(PackWatch, HiresPacksCountOnlyBelowMipTwo)
{
  struct Case {
    int32_t mip;
    size_t tracked;
    // Local items count as done from the start. At mip 1 all three packs count, so (2 + 1) * 100 /
    // 5 gives 60. At mip 2 tex.HiRes drops out of the total, and (2 + 1) * 100 / 4 gives 75; that
    // pack is also switched off with a state of 0:0.
    float progress;
    std::vector<std::string> sent;
  };
  // 2 local items; base.pak complete, tex.HiRes not, extra.pak not.
  const Case cases[] = {
      {1, 3, (2 + 1) * 100.0f / (2 + 3), {}},
      {2, 2, (2 + 1) * 100.0f / (2 + 2), {"PackStates tex.HiRes:0:0"}},
  };
  for (const Case& c : cases) {
    RecordingSender sender;
    PackWatch watch("1.2.3", 2);
    watch.OnPackInfos(List(true, 50, {{"base.pak", true}, {"tex.HiRes", false}, {"extra.pak", false}}), c.mip, false,
                      sender);
    watch.Update();
    EXPECT_EQ(watch.GetTrackedCount(), c.tracked) << c.mip;
    EXPECT_FLOAT_EQ(watch.GetProgress(), c.progress) << c.mip;
    EXPECT_EQ(watch.GetBasePacksReady(), 0) << "extra.pak is a base pack and missing";
    EXPECT_EQ(sender.m_sent, c.sent) << c.mip;
  }
}

TEST(PackWatch, EverythingCompleteGivesTheFinishedMark)
{
  RecordingSender sender;
  PackWatch watch("1.2.3", 4);
  // The value has three states: -1 before a list has come, 0 while a base pack is missing and 1
  // once the base packs are complete.
  EXPECT_EQ(watch.GetBasePacksReady(), -1);
  watch.OnPackInfos(List(true, 50, {{"base.pak", true}, {"tex.hires", false}}), 1, false, sender);
  watch.Update();
  EXPECT_EQ(watch.GetBasePacksReady(), 1) << "a .hires pack is no base pack";
  EXPECT_LT(watch.GetProgress(), 100.0f);
  // This list is not a full set and names only the pack that changed. The earlier list's base.pak
  // need not be repeated for the progress to reach its finished mark.
  watch.OnPackInfos(List(false, 50, {{"tex.hires", true}}), 1, false, sender);
  watch.Update();
  EXPECT_FLOAT_EQ(watch.GetProgress(), PackWatch::kFinishedProgress);
}

TEST(PackWatch, ListsAboutOtherBuildsOrGamesChangeNothing)
{
  RecordingSender sender;
  PackWatch watch("1.2.3", 0);
  // Neither a server build of 0 nor another game's build info may start the tracking, so the count
  // is still 0 after both lists.
  watch.OnPackInfos(List(true, 0, {{"a.pak", true}}), 0, false, sender);
  watch.OnPackInfos(List(true, 50, {{"a.pak", true}}, "9.9.9"), 0, false, sender);
  EXPECT_EQ(watch.GetTrackedCount(), 0u);
  // The first list taken settles the build as 50. The next one calls a.pak complete, but for build
  // 49; were it taken, the progress would leave 0 and the base packs would count as ready.
  watch.OnPackInfos(List(true, 50, {{"a.pak", false}}), 0, false, sender);
  watch.OnPackInfos(List(false, 49, {{"a.pak", true}}), 0, false, sender);  // not the accepted build
  watch.Update();
  EXPECT_FLOAT_EQ(watch.GetProgress(), 0.0f);
  EXPECT_EQ(watch.GetBasePacksReady(), 0);
}

TEST(PackWatch, NewBuildsAreAnsweredOnlyForThisGame)
{
  RecordingSender sender;
  PackWatch watch("1.2.3", 0);
  watch.OnNewBuildDetected(7, "1.2.3", sender);
  watch.OnNewBuildDetected(0, "1.2.3", sender);
  watch.OnNewBuildDetected(8, "other", sender);
  watch.OnNewBuildInfo(List(true, 9, {}), sender);
  watch.OnNewBuildInfo(List(true, 0, {}), sender);
  watch.OnNewBuildInfo(List(true, 9, {}, "other"), sender);
  // Six calls leave two requests. A build of 0 and a foreign build info get no answer in either
  // kind of message.
  EXPECT_EQ(sender.m_sent, (std::vector<std::string>{"AcceptedBuild 7", "GetPackInfos"}));
}

TEST(PackWatch, StatesFollowTheOnlyRequestedFlagAndAReconnectionResendsThem)
{
  RecordingSender sender;
  PackWatch watch("1.2.3", 0);
  EXPECT_FALSE(watch.SendChangedStates(true, sender)) << "nothing tracked yet";
  // At mip 2 the hires pack is switched off as soon as the list arrives, before SendChangedStates
  // is called; that is the first line expected below.
  watch.OnPackInfos(List(true, 50, {{"a.pak", true}, {"b.hires", false}}), 2, false, sender);
  EXPECT_FALSE(watch.SendChangedStates(false, sender));
  EXPECT_TRUE(watch.SendChangedStates(true, sender));
  // The result tells whether something was sent. The same flag a second time changes no state, so
  // it gives false and adds no line.
  EXPECT_FALSE(watch.SendChangedStates(true, sender));
  // A reconnection sends the state of a.pak again although it has not changed, which is why the
  // same line is expected twice.
  watch.OnReconnected(true, sender);
  EXPECT_EQ(sender.m_sent,
            (std::vector<std::string>{"PackStates b.hires:0:0", "PackStates a.pak:0:0", "PackStates a.pak:0:0"}));
}

TEST(PackWatch, PackInfosAreAskedForAtOnceThenEveryThirtyTicksUntilPacksAreKnown)
{
  RecordingSender sender;
  PackWatch watch("1.2.3", 0);
  std::vector<int> asked;
  // Each call is one tick. The last request falls on tick 60, so four more calls (61 to 64) have
  // passed when this loop ends.
  for (int tick = 0; tick < 65; ++tick) {
    const size_t before = sender.m_sent.size();
    watch.AskForPackInfos(sender);
    if (sender.m_sent.size() > before)
      asked.push_back(tick);
  }
  EXPECT_EQ(asked, (std::vector<int>{0, 30, 60}));
  watch.OnPackInfos(List(true, 50, {{"a.pak", false}}), 0, false, sender);
  asked.clear();
  for (int tick = 0; tick < 700; ++tick) {
    const size_t before = sender.m_sent.size();
    watch.AskForPackInfos(sender);
    if (sender.m_sent.size() > before)
      asked.push_back(tick);
  }
  // The count of ticks is not reset when the packs become known. Four calls had passed since the
  // last request, so tick 595 here is the 600th after it; the next would be tick 1195, beyond this
  // loop.
  EXPECT_EQ(asked, (std::vector<int>{595})) << "every 600 ticks once packs are tracked";
}

}  // namespace
