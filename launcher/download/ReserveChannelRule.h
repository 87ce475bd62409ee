#pragma once
// The reserve-channel rule: the page reserves part of the line for itself (command 12), and the download
// limits itself so that what it takes leaves that much free. Speeds are kilobytes per second.
//
// Main thread only.

namespace TorrentsBased {

class ReserveChannelRule {
public:
  // The lowest limit the rule sets while data flows; the limit while nothing flows (so that the speed
  // can be measured again).
  static constexpr double kLowestLimit = 20;
  static constexpr double kIdleLimit = 100;

  struct Decision {
    double limit;       // -1: none
    bool pauseSession;  // a new limit was set: pause until the next tick applies it
  };

  // `requested` is the reserved channel (at least 0.0001), `measured` the download speed now.
  Decision Apply(double requested, double measured);
  // No channel is reserved any more: forget the request and the limit.
  void Clear();

  double GetLimit() const { return m_limit; }

private:
  double m_appliedRequest = 0;  // the request the limit was last worked out for
  double m_limit = -1;
};

}  // namespace TorrentsBased
