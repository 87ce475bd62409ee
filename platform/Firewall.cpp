#include "platform/Firewall.h"

#include <cctype>

namespace Platform {

std::string RuleIdentifier(const FirewallRuleInfo& info)
{
  std::string name;
  for (char c : info.m_launcherTitle) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      name += char(std::tolower(static_cast<unsigned char>(c)));
    else if (!name.empty() && name.back() != '-')
      name += '-';
  }
  while (!name.empty() && name.back() == '-')
    name.pop_back();
  return name;
}

Strong<IFirewall> CreateFirewall()
{
  if (Strong<IFirewall> firewalld = ConnectFirewalld())
    return firewalld;
  return ConnectUfw();
}

}  // namespace Platform
