#pragma once
// How the window reads the page's navigations: "app:" commands and the markers of external links.
//
// Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NavigationRules {

struct AppCommand {
  int32_t m_code = 0;
  // The text after the first '@', percent-decoded; a single blank when there is no '@'.
  std::string m_param;
};

// A command when `address` begins with "app:" in any letter case: the code is the leading decimal number
// after the prefix (0 when there is none), the parameter as above.
std::optional<AppCommand> ParseAppCommand(std::string_view address);

struct ExternalLink {
  std::string m_address;
  bool m_inSystemBrowser = false;  // the "OPEN_HREF_IN_IE:" marker
};

// The address after "OPEN_HREF:" or "OPEN_HREF_IN_IE:" anywhere in `address` (tested in this order).
std::optional<ExternalLink> FindExternalLink(std::string_view address);

}  // namespace NavigationRules
