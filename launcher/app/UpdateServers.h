#pragma once
// The patch-server clients of the update flows, made from the launch parameters.
//
// Main thread only.

#include "net/CheckingServer.h"
#include "net/PatchServer.h"
#include "net/ServerConfig.h"

#include <string>
#include <vector>

class AppParams;

namespace UpdateServers {

// The server record of `params` (hostIP, hostPath, hostPort, hostTimeout).
ServerConfig ServerConfigOf(const AppParams& params);

// The patch request's client for the installed version, with the page's channel server-list setting.
Strong<IPatchServer> MakePatchServer(const AppParams& params, const std::string& installedVersion);

// The initial check's client for the version sequence of an interrupted update; none for an empty sequence.
Strong<ICheckingServer> MakeCheckingServer(const AppParams& params, const std::vector<std::string>& versionSequence);

}  // namespace UpdateServers
