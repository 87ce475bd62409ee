#pragma once
// The checks made before the main window opens, in order; the first three stop at the first failure:
// network file system (message 149); administrator rights where the game folder is not writable (message
// 143 in an elevated restart, otherwise an elevated restart, and message 143 with the cause when its prompt
// gives no rights); '#' in the working folder (message 159); the web engine's version (message 148; the
// checks go on); the firewall rule (launcher/firewall/FirewallRule.h).
//
// Main thread only.

class AppParams;

// True when the launcher may go on.
bool RunStartupChecks(const AppParams& params);
