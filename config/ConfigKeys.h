#pragma once
// The key table: every setting of the launcher, and of the game where the launcher edits it, defined with
// its storage group, type and default; and the two settings files that load and save the groups.
//
// The definitions live in ConfigKeys.cpp. A module that gives a key its meaning binds to it by name with a
// reference variable (`GlobalVar s_port("hostPort");`) and calls LinkKeyTable() from code that runs, so
// that the linker keeps the definitions (a static library drops object files nobody refers to).
//
// Threads: the main thread only.

#include "config/GlobalVar.h"
#include "config/StorageLoader.h"

namespace Config {

// Storage groups.
extern const StorageGroup kLauncherSettings;  // the launcher settings file: server connection
extern const StorageGroup kUserSettings;      // the user settings file, shared with the game
extern const StorageGroup kRuntimeSettings;   // no file: defaults, or values set while running

// The settings files, relative to the game root.
inline constexpr char kLauncherCfgPath[] = "Profiles/Launcher.cfg";
inline constexpr char kGlobalCfgPath[] = "Personal/Global.cfg";

// The loaders of the two files, created on first use and kept until exit.
StorageLoader& LauncherSettings();
StorageLoader& UserSettings();

// Does nothing but make its caller refer to the key definitions.
void LinkKeyTable();

}  // namespace Config
