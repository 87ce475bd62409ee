#include "launcher/download/ReserveChannelRule.h"

#include <cmath>

namespace TorrentsBased {
namespace {

constexpr double kEpsilon = 0.0001;

}  // namespace

ReserveChannelRule::Decision ReserveChannelRule::Apply(double requested, double measured)
{
  if (std::fabs(requested - m_appliedRequest) <= kEpsilon)
    return {m_limit, false};
  bool newLimit = false;
  if (measured > kEpsilon) {
    if (measured - requested < kLowestLimit) {
      m_limit = kLowestLimit;
      newLimit = true;
    } else if (m_appliedRequest < requested) {
      // A larger reservation: give up the difference from what flows now.
      m_limit = measured - (requested - m_appliedRequest);
      newLimit = true;
    }
    // A smaller reservation keeps the limit: the speed it allows is measured at the next change.
  } else {
    m_limit = kIdleLimit;
  }
  m_appliedRequest = requested;
  return {m_limit, newLimit};
}

void ReserveChannelRule::Clear()
{
  m_appliedRequest = 0;
  m_limit = -1;
}

}  // namespace TorrentsBased
