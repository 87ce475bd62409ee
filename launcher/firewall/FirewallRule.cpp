#include "launcher/firewall/FirewallRule.h"

#include "basic/Report.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/Restart.h"
#include "platform/Elevation.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "torrent/TorrentConfig.h"

namespace Firewall {

using Platform::FirewallResult;

Platform::FirewallRuleInfo RuleInfo(const AppParams& params)
{
  Platform::FirewallRuleInfo info;
  info.m_modulePath = params.m_modulePath;
  info.m_launcherTitle = params.m_launcherTitle;
  info.m_gameTitle = params.m_gameTitle;
  info.m_description = params.m_firewallRuleDescription;
  BitTorrent::TorrentConfig session;
  info.m_portFirst = uint16_t(session.listenPortFirst);
  info.m_portLast = uint16_t(session.listenPortLast);
  return info;
}

bool ConsentWanted()
{
  return !Resources::LoadString(StringId::FirewallAskUser).empty();
}

FirewallResult EnsureFirewallRule(Platform::IFirewall& firewall, const AppParams& params,
                                  IFirewallQuestions& questions, bool askConsent)
{
  Platform::FirewallRuleInfo info = RuleInfo(params);
  bool found = false;
  if (FirewallResult result = firewall.HasRule(info, &found); !result.Succeeded() || found)
    return result;
  if (!Platform::IsAdministrator())
    return FirewallResult::Fail(FirewallResult::Code::AccessDenied, "adding the rule needs administrator rights");
  if (askConsent && !questions.AskConsent())
    return FirewallResult::Fail(FirewallResult::Code::Aborted, "the user declined");
  return firewall.AddRule(info);
}

bool FirewallStep(Platform::IFirewall& firewall, const AppParams& params, IFirewallQuestions& questions,
                  bool askConsent)
{
  FirewallResult result = EnsureFirewallRule(firewall, params, questions, askConsent);
  if (result.Succeeded() || result.m_code == FirewallResult::Code::Aborted)
    return true;
  KR_REPORT("Firewall rule: %s", result.m_reason.c_str());
  if (!params.m_uacRestart) {
    RestartElevated(params.m_repairRequested);
    return false;
  }
  return questions.AskToGoOn();
}

std::optional<bool> RunFirewallCheck(const AppParams& params, IFirewallQuestions& questions)
{
  if (params.m_reinstallMode)
    return std::nullopt;
  Strong<Platform::IFirewall> firewall = Platform::CreateFirewall();
  if (!firewall || !firewall->IsEnabled())
    return std::nullopt;
  return FirewallStep(*firewall, params, questions, ConsentWanted());
}

}  // namespace Firewall
