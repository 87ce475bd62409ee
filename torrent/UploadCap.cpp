#include "torrent/UploadCap.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace BitTorrent {
namespace {

// Engaged from a quarter of the cap, so a peer pulls about one refresh period's worth uncapped at most;
// released below a sixteenth, which a capped upload that peers still take stays above.
constexpr int kEngageDivisor = 4;
constexpr int kReleaseDivisor = 16;

}  // namespace

bool UploadCap::Update(int payloadRate, int totalRate)
{
  if (m_limit <= 0)
    return false;
  if (!m_engaged && payloadRate >= m_limit / kEngageDivisor)
    m_engaged = true;
  else if (m_engaged && payloadRate < m_limit / kReleaseDivisor)
    m_engaged = false;
  const int64_t controlTraffic = std::max(int64_t(totalRate) - payloadRate, int64_t(0));
  const int next =
      m_engaged ? int(std::min<int64_t>(m_limit + controlTraffic, std::numeric_limits<int>::max())) : 0;
  if (next == m_libraryLimit)
    return false;
  m_libraryLimit = next;
  return true;
}

}  // namespace BitTorrent
