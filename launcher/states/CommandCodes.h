#pragma once
// The page's command codes ("app:<code>[@<parameter>]"), named as the page names them.

#include <cstdint>

namespace CommandCode {
enum : int32_t {
  AppBreak = 0,                        // APP_BREAK_COMMAND
  RepairGameVersion = 6,               // REPAIR_GAME_VERSION_COMMAND
  LocaleLoad = 10,                     // LOCALE_LOAD_COMMAND
  LocaleSetData = 11,                  // LOCALE_SET_DATA_COMMAND
  LauncherReserveDownloadChannel = 12, // LAUNCHER_RESERVE_DOWNLOAD_CHANNEL_COMMAND
  PrefsLoad = 20,                      // PREFS_LOAD_COMMAND
  LauncherUpdate = 25,                 // LAUNCHER_UPDATE_COMMAND
  RunNewLauncher = 26,                 // RUN_NEW_LAUNCHER
  PatchesRequest = 30,                 // PATCHES_REQUEST_COMMAND
  PatchesRequestFuture = 31,           // PATCHES_REQUEST_FUTURE_COMMAND
  FastCheckRun = 40,                   // FAST_CHECK_RUN_COMMAND
  CheckAttributesRun = 45,             // CHECK_ATTRIBUTES_RUN_COMMAND
  FullCheckRun = 50,                   // FULL_CHECK_RUN_COMMAND
  RipRequest = 60,                     // RIP_REQUEST_COMMAND
  GameSetReady = 70,                   // GAME_SET_READY_COMMAND
  GameStartPlayDock = 77,              // GAME_START_PD_COMMAND; UPDATE_FIREWALL_COMMAND in the firewall dialog
  InitialCheck = 80,                   // INITINAL_CHECK_COMMAND
  LocaleSave = 100,                    // LOCALE_SAVE_COMMAD
  PrefsReset = 201,                    // PREFS_RESET_COMMAND
  PrefsApply = 202,                    // PREFS_APPLY_COMMAND
  PatchesDownload = 300,               // PATCHES_DOWNLOAD_COMMAND
  CheckFullVersion = 500,              // CHECK_FULL_VERSION_COMMAND
  ProgressiveFullCheckRun = 501,       // PROGRESSIVE_FULL_CHECK_RUN_COMMAND
  ProgressiveMinimumCheckRun = 502,    // PROGRESSIVE_MINIMUM_CHECK_RUN_COMMAND
  RipDownload = 600,                   // RIP_DOWNLOAD_COMMAND
  JavaScriptReady = 666,               // JAVA_SCRIPT_READY
  GameRun = 700,                       // GAME_RUN_COMMAND
  GameStartEpayAutoupdate = 770,       // GAME_START_EPAY_AUTOUPDATE
  RepairElockRetry = 800,              // REPAIR_ELOCK_RETRY_COMMAND
  AppExit = 1002,                      // App.Exit; the window's close request
  AppSafeRestart = 1004,               // App.SafeRestart
  OverrideProcess = 1010,              // OVERRIDE_PROCESS_COMMAND
  OpenFirewallSettings = 2000,
  AppMinimize = 2001,                  // App.Minimize
  RetryFirewallRule = 2002,            // RETRY_FIREWALL_RULE_COMMAND: the settings' "try again" for the firewall rule
  NewLauncher = 2700,                  // NEW_LAUNCHER_COMMAND
  DownloadLauncher = 2701,             // DOWNLOAD_LAUNCHER_COMMAND
  RunDownloadedLauncher = 2702,        // RUN_DOWNLOADED_LAUNCHER
  PatchesApply = 3000,                 // PATCHES_APPLY_COMMAND
  PatchesApplyManually = 3001,         // PATCHES_APPLY_MANUALLY_COMMAND
  RunSysPD = 3700,                     // RUN_SYS_PD_COMMAND
  DownloadSysPD = 3701,                // DOWNLOAD_SYS_PD_COMMAND
  InstallSysPD = 3702,                 // INSTALL_SYS_PD_COMMAND
  SkipSysPD = 3703,                    // SKIP_SYS_PD_COMMAND
  RunKRdiag = 3800,                    // RUN_KR_DIAG_COMMAND
  FullDownload = 4001,                 // FULL_DOWNLOAD_COMMAND
  FullDownloaded = 4002,               // FULL_DOWNLOADED_COMMAND
  PrefsOperation = 5000,
  RipApply = 6000,                     // RIP_APPLY_COMMAND
  FrameLoad = 7835,
  RepairElockAbort = 8000,             // REPAIR_ELOCK_ABORT_COMMAND
  SaveLogin = 9000,
  AppTerminate = 10002,                // APP_TERMINATE (in App.Terminate)
};
}  // namespace CommandCode
