#pragma once
// Administrator rights: the effective user root stands for an administrator, and pkexec for the system's
// elevation prompt.
//
// Any thread.

#include "platform/Process.h"

#include <string>
#include <vector>

namespace Platform {

bool IsAdministrator();

// Starts `program` with `args` as root through pkexec (which asks the user). The display settings are
// passed on so that a GUI program can open its window. A pkexec that ends at once with a failure (none
// installed, no authentication agent, refused) fails the start with its reason; otherwise the caller does
// not wait for the program.
StartResult StartElevated(const std::string& program, const std::vector<std::string>& args);

}  // namespace Platform
