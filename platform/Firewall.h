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
    // The user declined (the consent dialog); the rule step's, never a component's.
    Aborted,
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

class IFirewall : public RefCounter {
public:
  // Whether the launcher's rule is there and in force; a failure leaves `found` false.
  virtual FirewallResult HasRule(const FirewallRuleInfo& info, bool* found) = 0;
  // Whether the firewall filters at all; a firewall that cannot be asked counts as off.
  virtual bool IsEnabled() = 0;
  // Adds the rule and puts it in force; then HasRule finds it.
  virtual FirewallResult AddRule(const FirewallRuleInfo& info) = 0;
};

// The rule's short name: firewalld's service name and ufw's profile file name ("Kestrel Launcher" ->
// "kestrel-launcher").
std::string RuleIdentifier(const FirewallRuleInfo& info);

// firewalld when it answers on the system bus, otherwise ufw when it is installed, otherwise empty.
// Nothing is started: a firewalld that is not running is not activated through the bus.
Strong<IFirewall> CreateFirewall();

// The two components on their own; empty when theirs is not there.
Strong<IFirewall> ConnectFirewalld();
Strong<IFirewall> ConnectUfw();

}  // namespace Platform
