#pragma once
// The system firewall, for the launcher's one inbound rule: its BitTorrent listen ports, TCP and UDP. Two
// components stand for the two firewall interfaces the launcher was made for:
//   firewalld (the newer one), over its D-Bus interface on the system bus: the rule is a firewalld service
//     named after the launcher ("Kestrel Launcher" -> "kestrel-launcher") enabled in the default zone;
//   ufw (the older one), run as a program: the rule is an application profile allowed by "ufw allow".
// Linux firewalls allow ports, not programs, so the executable's path names nothing here; the ports it
// listens on do. The rule is the launcher's while it has the launcher's name: one of that name that an
// administrator changed is taken as it is.
//
// Looking for the rule needs no privilege: each component reads what an ordinary user may read and says
// "unknown" when that does not tell. Adding it needs root.
//
// Main thread only. The calls block: adding a rule may wait while polkit asks the user for a password.

#include "basic/RefCounter.h"

#include <cstdint>
#include <string>

namespace Platform {

struct FirewallRuleInfo {
  // The running executable; kept with the rule's texts, named by no Linux rule.
  std::string m_modulePath;
  // The rule's name (a firewalld service's short name, a ufw profile's name).
  std::string m_launcherTitle;
  // The rule's group: the game. firewalld and ufw have no groups; kept for the record.
  std::string m_gameTitle;
  std::string m_description;
  // The listen ports, inclusive, TCP and UDP.
  uint16_t m_portFirst = 0;
  uint16_t m_portLast = 0;
};

// What a firewall operation came to, with the firewall's own words when it failed.
struct FirewallResult {
  enum class Code {
    Ok,
    // The firewall refused this user: administrator rights are needed.
    AccessDenied,
    Failed,
  };
  Code m_code = Code::Ok;
  std::string m_reason;

  bool Succeeded() const { return m_code == Code::Ok; }
  static FirewallResult Ok() { return {}; }
  static FirewallResult Fail(Code code, std::string reason) { return {code, std::move(reason)}; }
};

// Whether the rule is there. Unknown is no guess at "missing": nothing this user may read tells.
enum class RulePresence { Found, Missing, Unknown };

struct RuleLookup {
  RulePresence m_presence = RulePresence::Unknown;
  // Why the presence is unknown (the firewall's or the system's words).
  std::string m_reason;

  static RuleLookup Of(bool found) { return {found ? RulePresence::Found : RulePresence::Missing, {}}; }
  static RuleLookup Unknown(std::string reason) { return {RulePresence::Unknown, std::move(reason)}; }
};

class IFirewall : public RefCounter {
public:
  // Whether the launcher's rule is there, as far as this user can see.
  virtual RuleLookup HasRule(const FirewallRuleInfo& info) = 0;
  // Whether the firewall filters at all; a firewall that cannot be asked counts as off.
  virtual bool IsEnabled() = 0;
  // Adds the rule and puts it in force; then HasRule finds it. Needs root.
  virtual FirewallResult AddRule(const FirewallRuleInfo& info) = 0;
};

// The rule's short name: firewalld's service name and ufw's profile file name ("Kestrel Launcher" ->
// "kestrel-launcher").
std::string RuleIdentifier(const FirewallRuleInfo& info);

// A configuration file's text for the components' lookups; false with the system's reason, and `absent`
// set when the file does not exist (rather than being unreadable).
bool ReadFirewallFile(const std::string& path, std::string* text, std::string* reason, bool* absent = nullptr);

// firewalld when it answers on the system bus, otherwise ufw when it is installed, otherwise empty.
// Nothing is started: a firewalld that is not running is not activated through the bus.
Strong<IFirewall> CreateFirewall();

// The two components on their own; empty when theirs is not there.
Strong<IFirewall> ConnectFirewalld();
Strong<IFirewall> ConnectUfw();

}  // namespace Platform
