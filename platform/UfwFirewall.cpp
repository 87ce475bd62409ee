// The launcher's rule in ufw, the older component: an application profile under
// /etc/ufw/applications.d allowed with "ufw allow <profile>". ufw runs as a program with an argument vector;
// only its documented output is read ("ufw status": the "Status:" line). The rule is looked up in ufw's own
// files without running it: the profiles are readable by everyone, the rules files (user.rules and
// user6.rules, "### tuple ###" lines) usually by root only.

#include "platform/Firewall.h"
#include "platform/Process.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace Platform {

namespace {

constexpr char kProfileFolder[] = "/etc/ufw/applications.d/";
constexpr char kConfigFile[] = "/etc/ufw/ufw.conf";
constexpr const char* kRulesFiles[] = {"/etc/ufw/user.rules", "/etc/ufw/user6.rules"};

// The ufw of PATH, else the system's: sbin is not on an ordinary user's PATH.
std::string FindUfw()
{
  gchar* found = g_find_program_in_path("ufw");
  std::string path = found ? found : "";
  g_free(found);
  if (path.empty() && access("/usr/sbin/ufw", X_OK) == 0)
    path = "/usr/sbin/ufw";
  return path;
}

std::string Trim(const std::string& text)
{
  size_t first = text.find_first_not_of(" \t\r\n");
  size_t last = text.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// "ports=6968:6978/tcp|6968:6978/udp" (ufw writes ranges with a colon).
std::string ProfileText(const FirewallRuleInfo& info)
{
  std::string range = info.m_portFirst == info.m_portLast
                          ? std::to_string(info.m_portFirst)
                          : std::to_string(info.m_portFirst) + ":" + std::to_string(info.m_portLast);
  return "[" + info.m_launcherTitle + "]\ntitle=" + info.m_launcherTitle + "\ndescription=" + info.m_description +
         "\nports=" + range + "/tcp|" + range + "/udp\n";
}

// ufw writes an application's name in its rules files with blanks as "%20".
std::string RulesFileName(const std::string& profile)
{
  std::string name;
  for (char c : profile)
    name += c == ' ' ? std::string("%20") : std::string(1, c);
  return name;
}

// An inbound rule of the profile, whatever its action, among a rules file's tuples:
// "### tuple ### ACTION PROTO DPORT DST SPORT SRC DAPP SAPP DIRECTION" (DIRECTION "in", or "in_<interface>").
bool ListsInboundRule(const std::string& rules, const std::string& profile)
{
  std::string application = RulesFileName(profile);
  std::istringstream lines(rules);
  std::string line;
  constexpr std::string_view kTuple = "### tuple ### ";
  while (std::getline(lines, line)) {
    if (line.compare(0, kTuple.size(), kTuple) != 0)
      continue;
    std::istringstream fields(line.substr(kTuple.size()));
    std::vector<std::string> tuple;
    for (std::string field; fields >> field;)
      tuple.push_back(field);
    if (tuple.size() >= 9 && tuple[6] == application && tuple[8].compare(0, 2, "in") == 0)
      return true;
  }
  return false;
}

class UfwFirewall : public IFirewall {
public:
  explicit UfwFirewall(std::string program) : m_program(std::move(program)) {}

  // Without the launcher's profile ufw cannot hold its rule. With it, the rules files tell, when this user
  // may read them.
  RuleLookup HasRule(const FirewallRuleInfo& info) override
  {
    std::string text;
    std::string reason;
    bool absent = false;
    if (!ReadFirewallFile(kProfileFolder + RuleIdentifier(info), &text, &reason, &absent))
      return absent ? RuleLookup::Of(false) : RuleLookup::Unknown(reason);
    for (const char* rulesFile : kRulesFiles) {
      if (!ReadFirewallFile(rulesFile, &text, &reason))
        return RuleLookup::Unknown(reason);
      if (ListsInboundRule(text, info.m_launcherTitle))
        return RuleLookup::Of(true);
    }
    return RuleLookup::Of(false);
  }

  // Only root may ask ufw; others read whether it is switched on from its configuration file.
  bool IsEnabled() override
  {
    if (geteuid() == 0) {
      ProgramOutcome status = RunProgram(m_program, {"status"});
      if (status.m_exitCode == 0)
        return Trim(status.m_out.substr(0, status.m_out.find('\n'))) == "Status: active";
    }
    std::string text;
    std::string reason;
    if (!ReadFirewallFile(kConfigFile, &text, &reason))
      return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (Trim(line) == "ENABLED=yes")
        return true;
    }
    return false;
  }

  FirewallResult AddRule(const FirewallRuleInfo& info) override
  {
    std::string profileFile = kProfileFolder + RuleIdentifier(info);
    std::string text = ProfileText(info);
    GError* error = nullptr;
    if (!g_file_set_contents(profileFile.c_str(), text.c_str(), gssize(text.size()), &error)) {
      bool denied = error && error->domain == G_FILE_ERROR && (error->code == G_FILE_ERROR_ACCES || error->code == G_FILE_ERROR_PERM);
      std::string reason = error ? error->message : profileFile;
      g_clear_error(&error);
      return FirewallResult::Fail(denied ? FirewallResult::Code::AccessDenied : FirewallResult::Code::Failed, reason);
    }
    ProgramOutcome allowed = RunProgram(m_program, {"allow", info.m_launcherTitle});
    if (allowed.m_exitCode != 0)
      return Failure(allowed);
    RuleLookup added = HasRule(info);
    if (added.m_presence == RulePresence::Found)
      return FirewallResult::Ok();
    return FirewallResult::Fail(FirewallResult::Code::Failed,
                                added.m_presence == RulePresence::Unknown
                                    ? added.m_reason
                                    : "ufw's rules do not list " + info.m_launcherTitle);
  }

private:
  // ufw refuses everyone but root ("ERROR: You need to be root to run this script").
  static FirewallResult Failure(const ProgramOutcome& outcome)
  {
    std::string reason = !outcome.m_error.empty() ? outcome.m_error : Trim(outcome.m_err + outcome.m_out);
    return FirewallResult::Fail(geteuid() != 0 ? FirewallResult::Code::AccessDenied : FirewallResult::Code::Failed,
                                reason);
  }

  std::string m_program;
};

}  // namespace

Strong<IFirewall> ConnectUfw()
{
  std::string program = FindUfw();
  if (program.empty())
    return nullptr;
  return Strong<IFirewall>(new UfwFirewall(std::move(program)));
}

}  // namespace Platform
