/*
 * Makes sure the firewall has a rule for the launcher's torrent ports, asking the player at most
 * once per rule and port range. The check at start and the retry from the settings page both go
 * through FirewallStep, which looks the rule up, consults the saved answer, asks for consent if
 * wanted and adds the rule. Without administrator rights, the adding is done by a second, elevated
 * run of the same executable, which reports back only through its exit code.
 */
#include "launcher/firewall/FirewallRule.h"

#include "basic/Report.h"
#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/states/IUserDialogs.h"
#include "platform/Elevation.h"
#include "platform/Process.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "torrent/TorrentConfig.h"

namespace Firewall {

using Platform::FirewallResult;
using Platform::RulePresence;

namespace {

// "<rule name> <first port>-<last port> <answer>": another rule (renamed, other ports) is asked anew.
GlobalVar s_answer("firewall_rule_answer");

// For ports 5000 to 5010 the key is the rule's identifier followed by " 5000-5010". Changing its
// format makes saved answers unrecognisable, so players are asked again.
std::string RuleKey(const Platform::FirewallRuleInfo& info)
{
  return Platform::RuleIdentifier(info) + " " + std::to_string(info.m_portFirst) + "-" +
         std::to_string(info.m_portLast);
}

// None is left out because it stands for having no saved answer.
constexpr Answer kAnswers[] = {Answer::Added, Answer::Declined, Answer::NotAdded};

// What the player is told when the rule was not added: `cause` and what it means.
std::string NotAddedMessage(const std::string& cause)
{
  return Resources::LoadMessage(StringId::MessageFirewallRuleNotAdded, {cause});
}

// The "try again" of the settings page: the click was the consent; a failure is said over the window.
class RetryQuestions final : public IFirewallQuestions {
public:
  explicit RetryQuestions(IUserDialogs& dialogs) : m_dialogs(dialogs) {}
  // FirewallStep does not ask this on a retry, as it is called with askConsent false.
  bool AskConsent() override { return true; }
  bool AskToGoOn() override { return true; }
  void TellNotAdded(const std::string& text) override
  {
    m_dialogs.ShowMessage(Resources::LoadString(StringId::ProductName), text);
  }

private:
  IUserDialogs& m_dialogs;
};

}  // namespace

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

// These words are both saved in the settings and returned by RetryFirewallRule, so changing one
// also invalidates answers already saved with it.
const char* AnswerName(Answer answer)
{
  switch (answer) {
  case Answer::Added:
    return "added";
  case Answer::Declined:
    return "declined";
  case Answer::NotAdded:
    return "failed";
  case Answer::None:
    break;
  }
  return "";
}

Answer RememberedAnswer(const Platform::FirewallRuleInfo& info)
{
  Config::LinkKeyTable();
  std::string value = s_answer.GetString();
  // The trailing space ends the port number: a key for 5000-501 must not match a saved "5000-5010
  // added".
  std::string key = RuleKey(info) + " ";
  if (value.compare(0, key.size(), key) != 0)
    return Answer::None;
  for (Answer answer : kAnswers) {
    if (value.substr(key.size()) == AnswerName(answer))
      return answer;
  }
  // The key matched but the word after it is unknown, so the value counts as no answer.
  return Answer::None;
}

void RememberAnswer(const Platform::FirewallRuleInfo& info, Answer answer)
{
  Config::LinkKeyTable();
  s_answer.Set(answer == Answer::None ? std::string() : RuleKey(info) + " " + AnswerName(answer));
  // A failed save is reported but does not stop the caller; the question may then return at the
  // next start.
  if (!Config::UserSettings().Save())
    KR_REPORT("Firewall rule: the answer could not be saved in %s", Config::UserSettings().GetPath().c_str());
}

FirewallResult AddRuleAsAdministrator(Platform::IFirewall& firewall, const AppParams& params)
{
  if (Platform::IsAdministrator())
    return firewall.AddRule(RuleInfo(params));
  Platform::ElevationOptions options;
  options.m_waitForExit = true;
  // The helper receives only the switch, so RunRuleHelper has to rebuild the rule's details
  // itself. Waiting for its exit is what makes the result available below.
  Platform::StartResult helper = Platform::StartElevated(params.m_modulePath, {kRuleHelperSwitch}, options);
  if (!helper)
    return FirewallResult::Fail(FirewallResult::Code::AccessDenied, helper.m_error);
  int code = Platform::WaitForElevatedExit(helper.m_pid);
  if (code == kRuleHelperAdded)
    return FirewallResult::Ok();
  if (code == kRuleHelperFailed)
    return FirewallResult::Fail(FirewallResult::Code::Failed,
                                "the firewall did not take the rule (its answer is in the launcher's output)");
  // Any other exit code means the helper did not get as far as an answer of its own, so it is
  // described as a failed elevation.
  return FirewallResult::Fail(FirewallResult::Code::AccessDenied, Platform::DescribeElevationExit(code));
}

// True means that the start may go on, not that the rule exists: declining and most failures
// return true as well. False comes only from AskToGoOn.
bool FirewallStep(Platform::IFirewall& firewall, const AppParams& params, IFirewallQuestions& questions,
                  bool askConsent)
{
  Platform::FirewallRuleInfo info = RuleInfo(params);
  Platform::RuleLookup lookup = firewall.HasRule(info);
  if (lookup.m_presence == RulePresence::Found)
    return true;
  // An unknown presence is treated like a missing rule, so the steps below still run.
  if (lookup.m_presence == RulePresence::Unknown)
    KR_REPORT("Firewall rule: whether it is there cannot be told: %s", lookup.m_reason.c_str());
  // Any saved answer ends the step, even Added when the lookup no longer finds the rule.
  // RetryFirewallRule clears the answer to get past this point.
  if (RememberedAnswer(info) != Answer::None)
    return true;
  if (askConsent && !questions.AskConsent()) {
    RememberAnswer(info, Answer::Declined);
    return true;
  }
  FirewallResult added = AddRuleAsAdministrator(firewall, params);
  if (added.Succeeded()) {
    RememberAnswer(info, Answer::Added);
    return true;
  }
  KR_REPORT("Firewall rule not added: %s", added.m_reason.c_str());
  // Saved before the player is told, so a failed attempt is not repeated at the next start,
  // whatever the player replies.
  RememberAnswer(info, Answer::NotAdded);
  if (params.m_uacRestart)
    return questions.AskToGoOn();
  questions.TellNotAdded(NotAddedMessage(added.m_reason));
  return true;
}

// No value means the check did not apply (reinstall mode, or no enabled firewall), and no answer
// is saved then. Otherwise the value is FirewallStep's.
std::optional<bool> RunFirewallCheck(const AppParams& params, IFirewallQuestions& questions)
{
  if (params.m_reinstallMode)
    return std::nullopt;
  Strong<Platform::IFirewall> firewall = Platform::CreateFirewall();
  if (!firewall || !firewall->IsEnabled())
    return std::nullopt;
  return FirewallStep(*firewall, params, questions, ConsentWanted());
}

std::string RetryFirewallRule(const AppParams& params, IUserDialogs& dialogs)
{
  Strong<Platform::IFirewall> firewall = Platform::CreateFirewall();
  if (!firewall || !firewall->IsEnabled())
    return "off";
  Platform::FirewallRuleInfo info = RuleInfo(params);
  RememberAnswer(info, Answer::None);
  RetryQuestions questions(dialogs);
  FirewallStep(*firewall, params, questions, false);
  Answer answer = RememberedAnswer(info);
  // The answer was cleared above, and a step without a consent question saves Added or NotAdded
  // unless it finds the rule first. None therefore means the rule was already there.
  return answer == Answer::None ? "found" : AnswerName(answer);
}

bool IsRuleHelperCall(const std::vector<std::string>& args)
{
  // The switch counts only as the sole argument; together with others it does not select the
  // helper.
  return args.size() == 1 && args[0] == kRuleHelperSwitch;
}

int RunRuleHelper()
{
  // The helper does not elevate itself: it calls AddRule directly, so a start without the rights
  // ends here instead of launching another helper.
  if (!Platform::IsAdministrator()) {
    KR_REPORT("Firewall rule helper: %s needs administrator rights", kRuleHelperSwitch);
    return kRuleHelperFailed;
  }
  AppParams params;
  // The parent started this same executable by its module path, so the rule names the same
  // program.
  params.m_modulePath = Platform::ExecutablePath();
  // What names the rule; the game's title names nothing on Linux.
  params.m_launcherTitle = Resources::LoadString(StringId::LauncherTitle);
  params.m_firewallRuleDescription = Resources::LoadString(StringId::FirewallRuleDescription);
  Strong<Platform::IFirewall> firewall = Platform::CreateFirewall();
  if (!firewall) {
    KR_REPORT("Firewall rule helper: neither firewalld nor ufw is there");
    return kRuleHelperFailed;
  }
  FirewallResult added = firewall->AddRule(RuleInfo(params));
  if (!added.Succeeded()) {
    KR_REPORT("Firewall rule helper: %s", added.m_reason.c_str());
    return kRuleHelperFailed;
  }
  return kRuleHelperAdded;
}

}  // namespace Firewall
