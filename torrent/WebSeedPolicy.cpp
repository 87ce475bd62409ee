#include "torrent/WebSeedPolicy.h"

namespace BitTorrent {

bool OffersPieceWeLack(const PieceSet& wanted, const PieceSet& had, const PieceSet& offered)
{
  auto in = [](const PieceSet& set, int index) { return index < set.size() && set.get_bit(lt::piece_index_t(index)); };
  for (int index = 0; index < wanted.size(); ++index)
    if (in(wanted, index) && !in(had, index) && in(offered, index))
      return true;
  return false;
}

bool WebSeedPolicy::Update(const SwarmSupply& supply, uint32_t tick)
{
  const bool slow = supply.payloadRate < m_settings.peerRateFloor;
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
  return changed;
}

}  // namespace BitTorrent
