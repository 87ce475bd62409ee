#include "torrent/WebSeedPolicy.h"

#include <algorithm>
#include <climits>

namespace BitTorrent {

bool OffersPieceWeLack(const PieceSet& wanted, const PieceSet& had, const PieceSet& offered)
{
  auto in = [](const PieceSet& set, int index) { return index < set.size() && set.get_bit(lt::piece_index_t(index)); };
  for (int index = 0; index < wanted.size(); ++index)
    if (in(wanted, index) && !in(had, index) && in(offered, index))
      return true;
  return false;
}

WebSeedPolicy::WebSeedPolicy(const WebSeedFallback& settings, Sources sources)
    : m_settings(settings),
      m_mayHold(sources.webSeeds && !settings.alwaysOn && settings.leadRate > 0),
      m_askingTrackers(sources.trackers),
      m_hold(m_mayHold && sources.trackers)
{
}

int WebSeedPolicy::PeersRate(const SwarmSupply& supply, uint32_t tick)
{
  // The library's own rates are five-second averages: a peer that serves at once reaches the floor there
  // only after seconds more of the web seeds' traffic. The bytes since the last refresh tell at once. A peer
  // that left takes its bytes from the sum; that refresh counts as nothing received.
  int rate = 0;
  if (m_last && tick != m_last->tick && supply.received > m_last->received)
    rate = int(std::min<uint64_t>((supply.received - m_last->received) * 1000 / (tick - m_last->tick), INT_MAX));
  m_last = Sample{supply.received, tick};
  return rate;
}

bool WebSeedPolicy::Update(const SwarmSupply& supply, uint32_t tick)
{
  const bool slow = PeersRate(supply, tick) < m_settings.peerRateFloor;
  if (!slow)
    m_slowSince.reset();
  else if (!m_slowSince)
    m_slowSince = tick;
  const bool stalled = slow && tick - *m_slowSince >= m_settings.slowPeersMs;

  bool serve = m_serve;
  if (m_settings.alwaysOn || supply.peers == 0 || !supply.offersWanted || stalled)
    serve = true;
  else if (!slow)
    serve = false;
  // Peers slow for less than the delay keep the web seeds as they are: a rate dips while unchoke slots
  // rotate, and peers still warming up do not yet send at their rate.
  const bool changed = serve != m_serve;
  m_serve = serve;

  if (!m_firstTick)
    m_firstTick = tick;
  const bool alone = supply.trackedPlayers >= 0 && supply.trackedPlayers <= 1;
  if (alone || tick - *m_firstTick >= m_settings.trackerWaitMs)
    m_askingTrackers = false;
  m_hold = m_mayHold && serve && (supply.peers > 0 || m_askingTrackers);
  return changed;
}

}  // namespace BitTorrent
