#pragma once
// How the authorisation key travels between the launcher's programs (the launcher and its restarts, the
// patch tool, the game): in the environment variable KR_AUTHKEY of the one program that needs it, never on
// a command line, which every user of the machine can read in /proc/PID/cmdline (a process's environment is
// readable by its own user only). pkexec clears the environment: an elevated launcher is given the key as
// the first line of its standard input instead.
//
// TakeAuthKeyFromEnvironment and ReadAuthKeyLine at start-up, on the main thread, before the program starts
// threads of its own (they change or read process-wide state); AuthKeyEnvironment on any thread.

#include <string>
#include <vector>

namespace Platform {

inline constexpr char kAuthKeyVariable[] = "KR_AUTHKEY";

// The key this process was given in its environment, removed from the environment so that no program it
// starts later inherits it; empty when there is none.
std::string TakeAuthKeyFromEnvironment();

// The environment entry that hands `key` to one started program; nothing for an empty key.
std::vector<std::string> AuthKeyEnvironment(const std::string& key);

// The first line of standard input (without the line end), where an elevated restart finds the key; empty
// when standard input ends first.
std::string ReadAuthKeyLine();

}  // namespace Platform
