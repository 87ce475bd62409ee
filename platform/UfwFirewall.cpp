// The launcher's rule in ufw, the older component: an application profile under
// /etc/ufw/applications.d allowed with "ufw allow <profile>". ufw runs as a program with an argument vector;
// only its documented outputs are read ("ufw status": the "Status:" line and the rule table).

#include "platform/Firewall.h"
#include "platform/Process.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace Platform {

namespace {

constexpr char kProfileFolder[] = "/etc/ufw/applications.d/";
constexpr char kConfigFile[] = "/etc/ufw/ufw.conf";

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

// An inbound rule of the profile in "ufw status"'s table, whatever its action: a line that starts with the
// profile's name (" (v6)" marks the IPv6 twin), then the action, with "OUT" after it for outbound rules.
bool ListsInboundRule(const std::string& status, const std::string& profile)
{
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, profile.size(), profile) != 0)
      continue;
    std::string rest = line.substr(profile.size());
    if (rest.compare(0, 5, " (v6)") == 0)
      rest = rest.substr(5);
    if (rest.compare(0, 2, "  ") != 0)
      continue;
    std::istringstream columns(rest);
    std::string action;
    std::string direction;
    columns >> action >> direction;
    if (direction != "OUT")
      return true;
  }
  return false;
}

class UfwFirewall : public IFirewall {
public:
  explicit UfwFirewall(std::string program) : m_program(std::move(program)) {}

  FirewallResult HasRule(const FirewallRuleInfo& info, bool* found) override
  {
    *found = false;
    ProgramOutcome status = RunProgram(m_program, {"status"});
    if (status.m_exitCode != 0)
      return Failure(status);
    *found = ListsInboundRule(status.m_out, info.m_launcherTitle);
    return FirewallResult::Ok();
  }

  // Only root may ask ufw; others read whether it is switched on from its configuration file.
  bool IsEnabled() override
  {
    ProgramOutcome status = RunProgram(m_program, {"status"});
    if (status.m_exitCode == 0)
      return Trim(status.m_out.substr(0, status.m_out.find('\n'))) == "Status: active";
    gchar* text = nullptr;
    if (!g_file_get_contents(kConfigFile, &text, nullptr, nullptr))
      return false;
    std::istringstream lines(text);
    g_free(text);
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
    bool found = false;
    if (FirewallResult result = HasRule(info, &found); !result.Succeeded())
      return result;
    return found ? FirewallResult::Ok()
                 : FirewallResult::Fail(FirewallResult::Code::Failed, "ufw does not list " + info.m_launcherTitle);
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
