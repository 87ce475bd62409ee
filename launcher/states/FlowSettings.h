#pragma once
// Process-wide values that the page sets through commands and later flows read.
//
// Main thread only.

#include <cstdint>
#include <string>

namespace FlowSettings {

// The locale data record (command 11): whether the language uses a channel server list, and its address.
struct LocaleData {
  bool m_usesChannelServerList = false;
  std::string m_channelServerListUrl;
};
LocaleData& GetLocaleData();

// The reserve-channel rate in kilobytes per second read by the download engine (command 12); 0 is off.
int32_t& ReserveChannelRate();

}  // namespace FlowSettings
