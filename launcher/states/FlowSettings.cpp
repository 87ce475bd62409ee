#include "launcher/states/FlowSettings.h"

namespace FlowSettings {

LocaleData& GetLocaleData()
{
  static LocaleData data;
  return data;
}

int32_t& ReserveChannelRate()
{
  static int32_t rate = 0;
  return rate;
}

}  // namespace FlowSettings
