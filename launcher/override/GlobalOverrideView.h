#pragma once
// The global override's page event and timer.
//
// Main thread only.

#include "launcher/states/IView.h"

#include <cstdint>

namespace GOverride {

class GlobalOverrideView : public IView {
public:
  using IView::IView;

  // The timer that polls the download (key TimerKey::GlobalOverride).
  Strong<Timer> CreateTimer() override;

  // "GlobalOverride.OnSuccess": the page continues with the PlayDock hand-over values, whatever the
  // download's outcome. `nextOfferSeconds`: the time after which PlayDock may be offered again.
  void ReportFinished(int64_t transition, int64_t nextOfferSeconds);
};

}  // namespace GOverride
