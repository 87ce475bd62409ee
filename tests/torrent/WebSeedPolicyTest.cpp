#include "torrent/WebSeedPolicy.h"

#include <gtest/gtest.h>

#include <string>

namespace BitTorrent {
namespace {

constexpr int kFloor = 100000;
constexpr uint32_t kDelay = 5000;

WebSeedFallback Fallback(bool alwaysOn = false)
{
  WebSeedFallback settings;
  settings.alwaysOn = alwaysOn;
  settings.peerRateFloor = kFloor;
  settings.slowPeersMs = kDelay;
  return settings;
}

struct Step {
  uint32_t tick;
  int peers;
  int rate;
  bool missing;
  bool serve;
};

void ExpectServing(WebSeedPolicy& policy, std::initializer_list<Step> steps)
{
  int index = 0;
  for (const Step& step : steps) {
    const bool before = policy.ShouldServe();
    EXPECT_EQ(policy.Update({step.peers, step.rate, step.missing}, step.tick), step.serve != before) << "step " << index;
    EXPECT_EQ(policy.ShouldServe(), step.serve) << "step " << index;
    ++index;
  }
}

TEST(WebSeedPolicy, WebSeedsServeATorrentWithoutPeers)
{
  WebSeedPolicy policy(Fallback());
  EXPECT_TRUE(policy.ShouldServe());
  ExpectServing(policy, {{0, 0, 0, false, true}, {kDelay * 3, 0, 0, false, true}});
}

TEST(WebSeedPolicy, PeersThatDeliverTakeOverAndASlumpForTheDelayBringsTheWebSeedsBack)
{
  WebSeedPolicy policy(Fallback());
  ExpectServing(policy, {
                            // Peers still warming up: the web seeds go on serving.
                            {0, 2, 0, false, true},
                            {1000, 2, kFloor, false, false},
                            // A dip shorter than the delay changes nothing.
                            {2000, 2, kFloor / 2, false, false},
                            {2000 + kDelay - 1, 2, kFloor - 1, false, false},
                            {2000 + kDelay, 2, 0, false, true},
                            // Peers that deliver again take over again.
                            {3000 + kDelay, 2, kFloor * 10, false, false},
                        });
}

TEST(WebSeedPolicy, PiecesNoPeerHasAndGonePeersBringTheWebSeedsBackAtOnce)
{
  WebSeedPolicy policy(Fallback());
  ExpectServing(policy, {
                            {0, 3, kFloor * 50, true, true},
                            {1000, 3, kFloor * 50, false, false},
                            {2000, 3, kFloor * 50, true, true},
                            {3000, 3, kFloor * 50, false, false},
                            {4000, 0, 0, false, true},
                        });
}

TEST(WebSeedPolicy, APublisherMayKeepTheWebSeedsServingAllAlong)
{
  WebSeedPolicy policy(Fallback(true));
  ExpectServing(policy, {{0, 5, kFloor * 50, false, true}, {kDelay * 2, 5, kFloor * 50, false, true}});
}

TEST(WebSeedPolicy, TheDelayHoldsAcrossTheTickWrapping)
{
  WebSeedPolicy policy(Fallback());
  const uint32_t start = UINT32_MAX - 1000;
  ExpectServing(policy, {
                            {start, 1, kFloor, false, false},
                            {start + 500, 1, 0, false, false},
                            {start + 500 + kDelay - 1, 1, 0, false, false},
                            {start + 500 + kDelay, 1, 0, false, true},
                        });
}

PieceSet Pieces(const std::string& bits)
{
  PieceSet set(int(bits.size()), false);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1')
      set.set_bit(lt::piece_index_t(int(i)));
  return set;
}

TEST(WebSeedPolicy, APieceIsMissingWhenItIsWantedNotHadAndWithNoPeer)
{
  struct Case {
    const char* wanted;
    const char* had;
    const char* offered;
    bool lacks;
  };
  const Case cases[] = {
      {"1111", "1100", "0011", false},
      {"1111", "1100", "0010", true},
      {"1110", "1100", "0010", false},  // the piece no peer has is not wanted
      {"1111", "1111", "0000", false},
      {"1111", "1100", "", true},       // no peer bitfield yet
      {"1111", "", "1110", true},       // no bitfield of ours yet
      {"0000", "", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LacksPieceNoPeerHas(Pieces(c.wanted), Pieces(c.had), Pieces(c.offered)), c.lacks)
        << c.wanted << " " << c.had << " " << c.offered;
}

}  // namespace
}  // namespace BitTorrent
