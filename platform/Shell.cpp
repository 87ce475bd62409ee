#include "platform/Shell.h"

#include "basic/Report.h"
#include "platform/Process.h"

#include <gio/gio.h>

namespace Platform {

bool OpenUri(const std::string& uri)
{
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    return true;
  KR_REPORT("Can't open %s: %s", uri.c_str(), error ? error->message : "unknown error");
  g_clear_error(&error);
  return false;
}

bool OpenFirewallSettings()
{
  return bool(StartProcess("firewall-config", {}, StartOptions::DetachedTool()));
}

}  // namespace Platform
