#pragma once
// The firewall rule step of the start-up checks: the launcher's rule is looked up; when it is missing the
// user is asked (the consent dialog) and the rule added; a failure leads to the elevated restart or, in the
// elevated instance itself, to the follow-up dialog that lets the user go on or stop.
//
// The dialogs stay behind IFirewallQuestions, so the step runs and is tested without a display.
//
// Main thread only.

#include "platform/Firewall.h"

#include <optional>

class AppParams;

namespace Firewall {

class IFirewallQuestions {
public:
  // The consent dialog ("Firewall.htm"): true when the user accepted.
  virtual bool AskConsent() = 0;
  // The follow-up dialog ("FirewallPost.htm") after the elevated instance failed: true (OK) goes on with
  // the start, false (exit) stops it.
  virtual bool AskToGoOn() = 0;

protected:
  ~IFirewallQuestions() = default;
};

// The rule's texts from the launch parameters, and the torrent session's listen ports.
Platform::FirewallRuleInfo RuleInfo(const AppParams& params);

// Whether to ask before adding: string 158 is not empty.
bool ConsentWanted();

// Finds or adds the rule. A user who is not an administrator gets AccessDenied without being asked;
// `askConsent` false adds the rule without asking; a declined consent is Aborted.
Platform::FirewallResult EnsureFirewallRule(Platform::IFirewall& firewall, const AppParams& params,
                                            IFirewallQuestions& questions, bool askConsent);

// EnsureFirewallRule with what follows: success and Aborted pass; any other failure starts the elevated
// restart and fails, or, in the elevated instance, passes when the user chose to go on.
bool FirewallStep(Platform::IFirewall& firewall, const AppParams& params, IFirewallQuestions& questions,
                  bool askConsent);

// The start-up check: none (the result is left as the earlier checks made it) for a reinstall, without a
// firewall component, or when the firewall is off; otherwise the step's result.
std::optional<bool> RunFirewallCheck(const AppParams& params, IFirewallQuestions& questions);

}  // namespace Firewall
