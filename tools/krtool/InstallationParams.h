#pragma once
// The launch parameters of an installation for krtool commands that run the launcher's flows on it.
//
// Main thread only.

#include "launcher/app/AppParams.h"

#include <string>

namespace KrTool {

// The parameters of the installation at `root`: its server from `serverConfig` (its "Profiles/Launcher.cfg"
// when empty; keys the file lacks keep the key table's defaults) and the user's settings from
// "Personal/Global.cfg" when present.
Strong<AppParams> ParamsOf(std::string root, const std::string& serverConfig = {});

}  // namespace KrTool
