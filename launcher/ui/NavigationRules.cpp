#include "launcher/ui/NavigationRules.h"

#include "nstl/StrProc.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace NavigationRules {

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  }
  return true;
}

// Leading white space, an optional sign and decimal digits, as the C library's atoi reads them.
int32_t LeadingInteger(std::string_view text)
{
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX)
      value = int64_t(INT32_MAX) + 1;
  }
  value = negative ? -value : value;
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

std::optional<AppCommand> ParseAppCommand(std::string_view address)
{
  constexpr std::string_view kPrefix = "app:";
  if (!StartsWithIgnoringCase(address, kPrefix))
    return std::nullopt;
  std::string_view rest = address.substr(kPrefix.size());
  AppCommand command;
  command.m_code = LeadingInteger(rest);
  size_t at = rest.find('@');
  command.m_param = at == std::string_view::npos ? " " : StrProc::UrlUnescape(rest.substr(at + 1));
  return command;
}

std::optional<ExternalLink> FindExternalLink(std::string_view address)
{
  for (auto [marker, inSystemBrowser] : {std::pair<std::string_view, bool>{"OPEN_HREF:", false},
                                         std::pair<std::string_view, bool>{"OPEN_HREF_IN_IE:", true}}) {
    size_t found = address.find(marker);
    if (found != std::string_view::npos)
      return ExternalLink{std::string(address.substr(found + marker.size())), inSystemBrowser};
  }
  return std::nullopt;
}

}  // namespace NavigationRules
