/*
 * Holds what both firewall components share, the rule's short name and the reading of
 * configuration files, and picks the component to use.
 */
#include "platform/Firewall.h"

#include <glib.h>

#include <cctype>

namespace Platform {

std::string RuleIdentifier(const FirewallRuleInfo& info)
{
  std::string name;
  // Each run of other characters becomes one '-', none at the start: "My Game (2)!" gives
  // "my-game-2-", and the loop below drops the last '-'.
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

bool ReadFirewallFile(const std::string& path, std::string* text, std::string* reason, bool* absent)
{
  gchar* contents = nullptr;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, nullptr, &error)) {
    // Read before g_clear_error frees the error; on success `absent` is left untouched.
    if (absent)
      *absent = error && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
    *reason = error ? error->message : path;
    g_clear_error(&error);
    return false;
  }
  *text = contents;
  g_free(contents);
  return true;
}

Strong<IFirewall> CreateFirewall()
{
  if (Strong<IFirewall> firewalld = ConnectFirewalld())
    return firewalld;
  return ConnectUfw();
}

}  // namespace Platform
