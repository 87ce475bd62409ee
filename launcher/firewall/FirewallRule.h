#pragma once
// The firewall rule step of the start-up checks. The launcher's rule is looked up without privilege; when it
// is not found (missing, or this user cannot tell) and the player has not answered for it yet, the player is
// asked (the consent dialog) and the rule added. Only adding it runs as root: an administrator adds it
// directly, anyone else through pkexec of the own executable with kRuleHelperSwitch, which adds the rule
// and exits, while this launcher waits and goes on as the player. The answer (added, declined, could not be
// added) is remembered in the user settings file per rule, so a player is asked at most once; the settings
// page's "try again" forgets it (RetryFirewallRule).
//
// A rule that could not be added is said in a message (why, and that downloads still work but other
// players may not reach this one); the start goes on. In an elevated restart of the whole launcher (the
// game folder's rights) the follow-up dialog decides instead.
//
// The dialogs stay behind IFirewallQuestions, so the step runs and is tested without a display.
//
// Main thread only.

#include "platform/Firewall.h"

#include <optional>
#include <string>
#include <vector>

class AppParams;
class IUserDialogs;

namespace Firewall {

class IFirewallQuestions {
public:
  // The consent dialog ("Firewall.htm"): true when the user accepted.
  virtual bool AskConsent() = 0;
  // The follow-up dialog ("FirewallPost.htm") after the elevated restart failed to add the rule: true (OK)
  // goes on with the start, false (exit) stops it.
  virtual bool AskToGoOn() = 0;
  // Tells the user that the rule was not added: `text` says why and what it means.
  virtual void TellNotAdded(const std::string& text) = 0;

protected:
  ~IFirewallQuestions() = default;
};

// The player's answer for a rule, as remembered in the user settings file.
enum class Answer { None, Added, Declined, NotAdded };

// The switch that makes Launcher.exe the elevated helper: it adds the rule and exits with kRuleHelperAdded
// or kRuleHelperFailed, opening no window and writing no file of the player's.
inline constexpr char kRuleHelperSwitch[] = "/firewall-rule";
inline constexpr int kRuleHelperAdded = 0;
inline constexpr int kRuleHelperFailed = 3;

// The rule's texts from the launch parameters, and the torrent session's listen ports.
Platform::FirewallRuleInfo RuleInfo(const AppParams& params);

// Whether to ask before adding: string 158 is not empty.
bool ConsentWanted();

// The answer remembered for this rule (its name and ports); None for another rule's.
Answer RememberedAnswer(const Platform::FirewallRuleInfo& info);
// Remembers the answer (None forgets it) and saves the user settings file.
void RememberAnswer(const Platform::FirewallRuleInfo& info, Answer answer);
// "added", "declined", "failed"; empty for None.
const char* AnswerName(Answer answer);

// Adds the rule with administrator rights: directly as root, otherwise through the elevated helper, waited
// for. A failure's reason says why in the user's terms (the prompt dismissed, no pkexec, the firewall's
// refusal).
Platform::FirewallResult AddRuleAsAdministrator(Platform::IFirewall& firewall, const AppParams& params);

// The step: found or remembered passes without a question; otherwise the consent (when `askConsent`), the
// adding, and the answer remembered. False only when, in the elevated restart, the follow-up dialog stopped
// the start.
bool FirewallStep(Platform::IFirewall& firewall, const AppParams& params, IFirewallQuestions& questions,
                  bool askConsent);

// The start-up check: none (the result is left as the earlier checks made it) for a reinstall, without a
// firewall component, or when the firewall is off; otherwise the step's result.
std::optional<bool> RunFirewallCheck(const AppParams& params, IFirewallQuestions& questions);

// The settings page's "try again": forgets the answer and runs the step, the player's click standing for
// the consent; a failure is said through `dialogs`. The outcome: AnswerName of the new answer, "found" when
// the rule was there, "off" without a firewall that filters.
std::string RetryFirewallRule(const AppParams& params, IUserDialogs& dialogs);

// Launcher.exe with kRuleHelperSwitch only.
bool IsRuleHelperCall(const std::vector<std::string>& args);
// The helper's whole run (root only): adds the rule to the system's firewall; the exit code.
int RunRuleHelper();

}  // namespace Firewall
