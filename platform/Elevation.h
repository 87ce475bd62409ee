#pragma once
// Administrator rights: the effective user root stands for an administrator, and pkexec for the system's
// elevation prompt.
//
// Any thread.

#include "platform/Process.h"

#include <optional>
#include <string>
#include <vector>

namespace Platform {

bool IsAdministrator();

// pkexec's own exit codes: the user dismissed the prompt; the user was not authorised, no authentication
// agent could ask, or the program could not be run. Any other code is the program's own.
constexpr int kElevationDismissed = 126;
constexpr int kElevationNotAuthorized = 127;

struct ElevationOptions {
  // Written to the program's standard input, which is then closed; at most 64 KiB (one pipe's buffer).
  // Without it the program reads nothing (/dev/null). The way to hand over what must not be seen on a
  // command line: pkexec clears the environment, and everybody may read command lines.
  std::optional<std::string> m_standardInput;
  // The caller collects the exit code with WaitForElevatedExit; otherwise StartElevated waits for pkexec's
  // decision only, and nobody for the program.
  bool m_waitForExit = false;
};

// Starts `program` with `args` as root through pkexec (from PATH; it asks the user). Only the display
// settings (DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR) are passed on, so that a GUI program can
// open its window. A pkexec that cannot be started fails the start with the system's reason. Without
// m_waitForExit the call blocks while pkexec asks, until it has become the program (success; the program
// is left to run) or ended without (no authentication agent, the prompt dismissed or refused: the start
// fails with DescribeElevationExit's reason).
StartResult StartElevated(const std::string& program, const std::vector<std::string>& args,
                          const ElevationOptions& options = {});

// Blocks until a program started with m_waitForExit ends: its exit code (kElevationDismissed and
// kElevationNotAuthorized are pkexec's; 128 + the signal's number when a signal ended it; -1 when its end
// was collected elsewhere).
int WaitForElevatedExit(pid_t pid);

// What pkexec's own exit codes mean, for the user ("the password prompt was dismissed"); other codes are
// the program's and are given as they are.
std::string DescribeElevationExit(int code);

}  // namespace Platform
