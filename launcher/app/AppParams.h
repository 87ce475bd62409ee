#pragma once
// The launch parameters: paths, command-line flags, server settings and titles. Created once at start,
// published process-wide and kept for the whole run; read by nearly every flow.
//
// Main thread only.

#include "config/GlobalVar.h"
#include "basic/RefCounter.h"
#include "gamebase/GameVersion.h"

#include <cstdint>
#include <string>

class AppParams : public RefCounter {
public:
  // Set by the UAC switch: this process is the elevated restart of an earlier one.
  bool m_uacRestart = false;
  // Set by the r or rip switch; passed on through an elevated restart.
  bool m_repairRequested = false;
  // Relative to the game root.
  std::string m_gameVersionFile;
  // The launcher folder (the working folder): "./".
  std::string m_workDir = "./";
  std::string m_patchesDir;
  // Root of the game installation: "../".
  std::string m_gameRoot;
  std::string m_globalCfgPath;
  std::string m_screenshotDir;
  std::string m_launcherCfgPath;
  // The folder after update, reinstall or droptemp, with forward slashes.
  std::string m_switchPath;
  bool m_updateMode = false;
  bool m_reinstallMode = false;
  bool m_dropTempMode = false;
  // Whether the installed game is the full version; read by the full-version check.
  GlobalVar m_fullVersionConfirmed{"full_version_confirmed"};
  // The last login typed on the page.
  std::string m_launcherLogin;
  // The patch server: the record handed to every server client.
  std::string m_hostIP;
  std::string m_hostPath;
  uint16_t m_hostPort = 0;
  // HTTP idle time-out, milliseconds.
  int32_t m_hostTimeout = 0;
  // Full path of the running executable.
  std::string m_modulePath;
  std::string m_launcherTitle;
  std::string m_gameTitle;
  std::string m_firewallRuleDescription;

  // Fills the start values: the executable's folder becomes the working folder; paths, titles and the
  // built-in server defaults are set; then the launcher settings file (which may override the server) and
  // the user settings file are loaded. The patch folder is created when missing. The authorisation key is
  // taken from the environment.
  void LoadStartValues();
  // Copies the login and the screenshot folder into their settings and saves the user settings file.
  void SaveUserSettings();
  // The installed game's version object (game root + version file), loaded on the first call and kept for
  // these parameters' lifetime (the repair flow loads its own copy). Empty while the file cannot be loaded:
  // a load that failed is tried again on the next call.
  const Strong<Game::IGameVersion>& GetGameVersion();
  // Drops the loaded object after the file was replaced (the repair restores it): the next GetGameVersion
  // loads the new file.
  void ForgetGameVersion() { m_gameVersion = nullptr; }

  // The process-wide parameters; empty before start-up published them.
  static const Strong<AppParams>& Get();
  static void Publish(Strong<AppParams> params);

private:
  Strong<Game::IGameVersion> m_gameVersion;
};

// The authorisation key, process-wide: taken from the environment (platform/AuthKeyHandover.h) or given on the
// command line, read by restarts, the patch tool's hand-off and the game launch.
std::string& AuthKey();
