#pragma once
// The desktop's shell: opening addresses with the user's preferred program and the firewall settings.
//
// Main thread only (may use the desktop session's services).

#include <string>

namespace Platform {

// Opens `uri` with the system's handler for its scheme (the default browser for web addresses).
bool OpenUri(const std::string& uri);

// Opens the firewall settings program (firewall-config); false when it cannot be started.
bool OpenFirewallSettings();

}  // namespace Platform
