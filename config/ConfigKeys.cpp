#include "config/ConfigKeys.h"

namespace Config {

const StorageGroup kLauncherSettings{"launcher settings"};
const StorageGroup kUserSettings{"user settings"};
const StorageGroup kRuntimeSettings{"not stored"};

namespace {

constexpr const StorageGroup* Launcher = &kLauncherSettings;
constexpr const StorageGroup* User = &kUserSettings;
constexpr const StorageGroup* NoFile = &kRuntimeSettings;

// Text is UTF-8; the keys the game reads as wide text hold the same UTF-8 here. Modules bind to these
// by name and give them their meaning.
GlobalVar g_keys[] = {
  // The server connection. Start-up replaces the defaults of hostIP, hostPath and hostPort with the
  // built-in server before the launcher settings file is loaded.
  {"hostIP", "127.0.0.1", Launcher},
  {"hostPath", "/patch/", Launcher},
  {"hostPort", 9326, Launcher},
  {"hostType", "http", Launcher},  // read from the file; nothing depends on it
  {"hostTimeout", 30000, Launcher},  // HTTP idle time-out, milliseconds
  {"chnSrvlistUrl", "", Launcher},   // address of the server list document
  // The key of the launch token the game checks (launcher/game/LaunchToken.h); empty: no token.
  {"gameLaunchKey", "", Launcher},
  // "host[:port]" of PlayDock's installer download instead of the built-in server; empty: the built-in one.
  {"sysPdDownloadServer", "", Launcher},

  // Interface, login and the launcher's small persistent state.
  {"localization", "", User},  // language code of the interface
  {"launcherLogin", "", User},
  {"screenshot_dir", "../Personal/Screenshots/", User},
  {"full_version_confirmed", false, User},
  {"use_crash_report", true, User},  // kept for the game; nothing in the launcher depends on it
  {"use_playdock_start", false, User},
  // The player's answer for the firewall rule: "<rule> <ports> added|declined|failed" (launcher/firewall).
  {"firewall_rule_answer", "", User},

  // The game's settings edited by the launcher.
  {"gfxFullScreen", false, User},
  {"gfxResolution", "1280x1024", User},
  {"use_move_by_click", true, User},
  {"muteAll", false, User},
  {"gfxAutoDetect", true, User},
  {"gfxSystemSpec", 0, User},
  {"gfxSystemSpecPartial", false, User},
  {"gfx_texture_mip", 0, User},

  // Downloads.
  {"launcherPatchSaveSize", 1000, User},  // megabytes of patch files to keep (0 none, -1 all)
  {"full_updates", false, User},
  {"download_only_requested_packs", false, User},
  {"prepatch_download", false, User},
  {"download_full_background", false, User},
  {"prepatch_limit_active", 20.0f, User},  // KB/s while the game is active (-1 none, 0 paused)
  {"prepatch_limit_run", 100.0f, User},    // KB/s while the game runs in the background (-1 none, 0 paused)
  {"prepatch_ready", "", User},            // state of the advance download
  // Keeps the torrent engine on this machine (no DHT, LSD, UPnP, NAT-PMP; loopback only): tests and the demo.
  {"torrentLocalOnly", false, Launcher},
  // The publisher's web seeds serve what the players cannot give each other (torrent/WebSeedPolicy.h):
  // peers sending less than the floor (bytes per second) bring them back; while they serve beside peers
  // the download is held to the lead rate (bytes per second, 0 not held); always on: they serve all along.
  {"webSeedPeerRateFloor", 524288, Launcher},
  {"webSeedLeadRate", 1048576, Launcher},
  {"webSeedAlwaysOn", false, Launcher},

  // Server-side overrides and the PlayDock offer.
  {"override_hash_addler", 2147483647, User},  // checksum of the last applied hard settings
  {"soft_hash_addler", "", User},              // checksums of the soft settings already applied
  {"sys_pd_transition", 0, User},
  {"sys_pd_interval", 0, User},  // days between PlayDock offers
  {"sys_pd_skip_date", 0, User},  // time stamp of the last refused offer

  // Not stored.
  {"playdock_project_id", 0, NoFile},
  {"playdock_project_id_auto_detect", true, NoFile},
  {"fakePlayDock", false, NoFile},
  {"logEnabled", false, NoFile},  // write the download log
  {"uploadLimit", 1048576, NoFile},  // upload rate limit of the torrent engine
};

}  // namespace

StorageLoader& LauncherSettings()
{
  static StorageLoader loader(&kLauncherSettings);
  return loader;
}

StorageLoader& UserSettings()
{
  static StorageLoader loader(&kUserSettings);
  return loader;
}

void LinkKeyTable() {}

}  // namespace Config
