#include "torrent/WebSeedPolicy.h"

#include <gtest/gtest.h>

#include <string>

namespace BitTorrent {
namespace {

constexpr int kFloor = 100000;
constexpr uint32_t kDelay = 5000;
constexpr int kLead = 300000;
constexpr uint32_t kTrackerWait = 3000;
constexpr WebSeedPolicy::Sources kNoTrackers{.webSeeds = true, .trackers = false};
constexpr WebSeedPolicy::Sources kWithTrackers{.webSeeds = true, .trackers = true};

WebSeedFallback Fallback(bool alwaysOn = false)
{
  WebSeedFallback settings;
  settings.alwaysOn = alwaysOn;
  settings.peerRateFloor = kFloor;
  settings.slowPeersMs = kDelay;
  settings.leadRate = kLead;
  settings.trackerWaitMs = kTrackerWait;
  return settings;
}

// `received`: what the connected peers sent since they connected, as the library counts it.
struct Step {
  uint32_t tick;
  int peers;
  uint64_t received;
  bool offers;
  bool serve;
};

void ExpectServing(WebSeedPolicy& policy, std::initializer_list<Step> steps)
{
  int index = 0;
  for (const Step& step : steps) {
    const bool before = policy.ShouldServe();
    EXPECT_EQ(policy.Update({step.peers, step.received, step.offers}, step.tick), step.serve != before)
        << "step " << index;
    EXPECT_EQ(policy.ShouldServe(), step.serve) << "step " << index;
    ++index;
  }
}

TEST(WebSeedPolicy, WebSeedsServeATorrentWithoutPeers)
{
  WebSeedPolicy policy(Fallback(), kNoTrackers);
  EXPECT_TRUE(policy.ShouldServe());
  ExpectServing(policy, {{0, 0, 0, true, true}, {kDelay * 3, 0, 0, true, true}});
}

TEST(WebSeedPolicy, PeersThatDeliverTakeOverAndASlumpForTheDelayBringsTheWebSeedsBack)
{
  WebSeedPolicy policy(Fallback(), kNoTrackers);
  ExpectServing(policy, {
                            // Peers still warming up: the web seeds go on serving.
                            {0, 2, 0, true, true},
                            // The floor's worth within a second is enough, whatever came before.
                            {1000, 2, kFloor, true, false},
                            // A dip shorter than the delay changes nothing.
                            {2000, 2, kFloor + kFloor / 2, true, false},
                            {2000 + kDelay - 1, 2, kFloor * 2, true, false},
                            {2000 + kDelay, 2, kFloor * 2, true, true},
                            // Peers that deliver again take over again.
                            {3000 + kDelay, 2, kFloor * 12, true, false},
                            // A peer that leaves takes its bytes from the sum: that look counts as nothing
                            // received, and the web seeds come back only after the delay.
                            {4000 + kDelay, 1, kFloor, true, false},
                            {5000 + kDelay, 1, kFloor * 3, true, false},
                        });
}

TEST(WebSeedPolicy, PeersWithNothingWeLackAndGonePeersBringTheWebSeedsBackAtOnce)
{
  WebSeedPolicy policy(Fallback(), kNoTrackers);
  ExpectServing(policy, {
                            {0, 3, 0, false, true},
                            {1000, 3, kFloor * 50, true, false},
                            {2000, 3, kFloor * 100, false, true},
                            {3000, 3, kFloor * 150, true, false},
                            {4000, 0, 0, true, true},
                        });
}

TEST(WebSeedPolicy, APublisherMayKeepTheWebSeedsServingAllAlong)
{
  WebSeedPolicy policy(Fallback(true), kNoTrackers);
  ExpectServing(policy, {{0, 5, 0, true, true}, {kDelay * 2, 5, kFloor * 50, true, true}});
}

TEST(WebSeedPolicy, TheRateAndTheDelayHoldAcrossTheTickWrapping)
{
  WebSeedPolicy policy(Fallback(), kNoTrackers);
  const uint32_t start = UINT32_MAX - 1000;
  ExpectServing(policy, {
                            {start - 1000, 1, 0, true, true},
                            {start, 1, kFloor, true, false},
                            {start + 500, 1, kFloor, true, false},
                            {start + 500 + kDelay - 1, 1, kFloor, true, false},
                            {start + 500 + kDelay, 1, kFloor, true, true},
                            {start + 1500 + kDelay, 1, kFloor * 2, true, false},
                        });
}

TEST(WebSeedPolicy, TheDownloadIsHeldWhileTheWebSeedsServeASwarmAndWhileTheTrackersAreAsked)
{
  struct Look {
    uint32_t tick;
    int peers;
    uint64_t received;
    bool offers;
    int held;
  };
  auto expectHeld = [](WebSeedPolicy& policy, std::initializer_list<Look> looks) {
    int index = 0;
    for (const Look& look : looks) {
      policy.Update({look.peers, look.received, look.offers}, look.tick);
      EXPECT_EQ(policy.HeldRate(), look.held) << "look " << index++;
    }
  };

  WebSeedPolicy withTrackers(Fallback(), kWithTrackers);
  EXPECT_EQ(withTrackers.HeldRate(), kLead) << "held from the start, before the first look";
  expectHeld(withTrackers, {
                               {1000, 0, 0, false, kLead},
                               // No peer once the trackers had their time: the server is all there is.
                               {1000 + kTrackerWait, 0, 0, false, 0},
                               // Peers with nothing we lack: the web seeds serve, held.
                               {2000 + kTrackerWait, 2, 0, false, kLead},
                               // Peers that deliver: the web seeds stand aside and the hold goes with them.
                               {3000 + kTrackerWait, 2, kFloor * 2, true, 0},
                               // Peers too slow for the delay: the web seeds serve beside them, held.
                               {4000 + kTrackerWait, 2, kFloor * 2, true, 0},
                               {4000 + kTrackerWait + kDelay, 2, kFloor * 2, true, kLead},
                           });

  WebSeedPolicy withoutTrackers(Fallback(), kNoTrackers);
  EXPECT_EQ(withoutTrackers.HeldRate(), 0);
  expectHeld(withoutTrackers, {{0, 0, 0, false, 0}, {1000, 1, 0, false, kLead}});

  WebSeedPolicy alwaysOn(Fallback(true), kWithTrackers);
  EXPECT_EQ(alwaysOn.HeldRate(), 0);
  expectHeld(alwaysOn, {{0, 3, 0, false, 0}});

  WebSeedFallback unheld = Fallback();
  unheld.leadRate = 0;
  WebSeedPolicy neverHeld(unheld, kWithTrackers);
  expectHeld(neverHeld, {{0, 0, 0, false, 0}, {1000, 3, 0, false, 0}});

  // Peers and trackers alone: there is no server to hold back.
  WebSeedPolicy noWebSeeds(Fallback(), {.webSeeds = false, .trackers = true});
  EXPECT_EQ(noWebSeeds.HeldRate(), 0);
  expectHeld(noWebSeeds, {{0, 0, 0, false, 0}, {1000, 3, 0, false, 0}});
}

TEST(WebSeedPolicy, ATrackerThatCountsNoOtherPlayerEndsTheWaitAndPeersThatComeLaterBringTheHoldBack)
{
  struct Look {
    uint32_t tick;
    int peers;
    int tracked;
    int held;
  };
  WebSeedPolicy policy(Fallback(), kWithTrackers);
  const Look looks[] = {
      {0, 0, -1, kLead},  // the tracker has not answered
      {1000, 0, 3, kLead},  // it knows two other players, who are connecting
      {2000, 0, 1, 0},  // only us: a lone player fetches at full speed at once
      {2500, 0, -1, 0},  // the wait is over for good
      {3000, 1, 1, kLead},  // a player who found us shares the web seeds' pieces with us
  };
  int index = 0;
  for (const Look& look : looks) {
    policy.Update({look.peers, 0, false, look.tracked}, look.tick);
    EXPECT_EQ(policy.HeldRate(), look.held) << "look " << index++;
  }
}

PieceSet Pieces(const std::string& bits)
{
  PieceSet set(int(bits.size()), false);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1')
      set.set_bit(lt::piece_index_t(int(i)));
  return set;
}

TEST(WebSeedPolicy, PeersOfferAPieceWhenItIsWantedNotHadAndWithOneOfThem)
{
  struct Case {
    const char* wanted;
    const char* had;
    const char* offered;
    bool offers;
  };
  const Case cases[] = {
      {"1111", "1100", "0011", true},
      {"1111", "1100", "1100", false},  // they have only what we have
      {"1110", "1100", "0001", false},  // what they have and we lack is not wanted
      {"1111", "1111", "1111", false},
      {"1111", "1100", "", false},      // no peer bitfield yet
      {"1111", "", "1000", true},       // no bitfield of ours yet
      {"0000", "", "1111", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OffersPieceWeLack(Pieces(c.wanted), Pieces(c.had), Pieces(c.offered)), c.offers)
        << c.wanted << " " << c.had << " " << c.offered;
}

}  // namespace
}  // namespace BitTorrent
