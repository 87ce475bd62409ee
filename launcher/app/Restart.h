#pragma once
// The ways the launcher restarts or ends itself. They read the process-wide AppParams and the
// authorisation key.
//
// Main thread only (called from start-up and from command handlers). Every restart keeps the new launcher a
// child of this one, so that it waits for this one to end before it takes the instance lock.

#include "platform/Process.h"

#include <string>
#include <vector>

class AppParams;

// Appends what every restart passes on: "/UAC" when this process is an elevated restart. The authorisation
// key is never an argument: WithAuthKey puts it into the started program's environment.
void AppendPassedOn(const AppParams& params, std::vector<std::string>* args);

// `options` with the authorisation key, when there is one, in the environment of the program they start
// (platform/AuthKeyHandover.h).
Platform::StartOptions WithAuthKey(Platform::StartOptions options);

// Starts the own executable again with administrator rights (the elevation prompt), passing on the mode
// switch with its folder, "-UAC", and "-rip" when `repair`; with an authorisation key, "-authkeystdin" and the
// key as the first line of the new launcher's standard input (pkexec clears the environment and shows its
// command line to everyone). Blocks while the prompt asks, not for the new process; fails with the reason
// when the elevation cannot be started or ends without the rights (the caller tells the user).
Platform::StartResult RestartElevated(bool repair);

// Starts the own executable again in its own folder, passing on "/UAC" and the authorisation key.
void RestartSelf();

// Starts the launcher of the real installation (the update switch's folder) from a temporary copy, asking
// it to delete the temporary copy ("/droptemp" and the copy's root), passing on "/UAC" and the key.
void RestartInstalled();

// Ends the process at once with exit code 1 (no clean-up, no saving), after RestartSelf when `restart`.
[[noreturn]] void Terminate(bool restart);
