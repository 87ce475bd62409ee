#include "launcher/override/GlobalOverrideView.h"

#include "launcher/states/TimerKeys.h"

#include <string>

namespace GOverride {

Strong<Timer> GlobalOverrideView::CreateTimer()
{
  return MakeTimer(TimerKey::GlobalOverride);
}

void GlobalOverrideView::ReportFinished(int64_t transition, int64_t nextOfferSeconds)
{
  PostEvent("GlobalOverride.OnSuccess", {std::to_string(transition), std::to_string(nextOfferSeconds)});
}

}  // namespace GOverride
