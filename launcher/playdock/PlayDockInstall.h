#pragma once
// An installed PlayDock as the launcher finds and starts it.
//
// Registration: the uninstall entry "Software\Microsoft\Windows\CurrentVersion\Uninstall\PlayDockCorvid" of
// the user's store (platform/RegistryStore.h) names the executable in its value "DisplayIcon" (an icon
// reference: what follows the first of ",;?*|" is dropped).
// Start: `<exe> corvidgames://show/<game id>/clientpath=<game root, URL-escaped>`, in the executable's
// folder; the game id comes from the PlayDock settings beside the launcher (GameId of [WS]).
// Running: PlayDock holds its instance lock "<base>[-<ExtInstanceName>]<suffix>" (or that with "Dbg0"),
// base "PlayDockCorvid", suffix "Dbg<DebugMode>" when its settings file ([ExtCfg]) sets DebugMode. The locks
// are per user (platform/LocalSocket.h: they live in the user's private runtime folder), so another user's
// PlayDock, or anything another user runs under those names, is never taken for the player's.
//
// Main thread only (the registry store), but the pure helpers run anywhere.

#include "platform/SpawnedProcess.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SysPD {

// The registered PlayDock executable, when it exists and can be read.
std::optional<std::string> FindPlayDock();
// The executable named by a "DisplayIcon" value: the text before the first of ",;?*|", at most 260 characters.
std::string ExecutableOfDisplayIcon(const std::string& displayIcon);

// The lock names of a PlayDock instance, read from the settings file beside `executable`.
struct InstanceNames {
  std::string m_base;
  std::string m_suffix;
};
InstanceNames ReadInstanceNames(const std::string& executable);
// True when the instance holds either of its locks.
bool IsInstanceRunning(const InstanceNames& names);

// The start argument: "corvidgames://show/<game id>/clientpath=<escaped absolute game root>".
std::string ShowGameArgument(const std::string& gameRoot);

// Starts `program` with `args` in `folder`, as the player an elevated launcher works for (never as root);
// empty with a log line when it cannot be started.
std::shared_ptr<Platform::SpawnedProcess> StartProgram(const std::string& program, const std::vector<std::string>& args,
                                                       const std::string& folder);

}  // namespace SysPD
