#pragma once
// The patch server's answer to "is this interrupted chain of patches still valid?", as the initial check
// needs it: a client that fetches the patch history and tells whether it leads along a version sequence.
// The client belongs to the patch-server protocols (net/CheckingServer.h); the initial check makes it through
// a factory, the HTTP client by default, which tests may replace. While none is plugged in no client is made
// (the initial check then reports "ready to update").
//
// Main thread only.

#include "basic/RefCounter.h"
#include "net/CheckingServer.h"

#include <string>
#include <vector>

class AppParams;

// Makes the client for the server settings of `params` and the sequence (installed version first, then the
// target of each patch); null when it cannot be made.
using CheckingServerFactory = Strong<ICheckingServer> (*)(const AppParams& params,
                                                          const std::vector<std::string>& versionSequence);

// Replaces the factory (tests plug in their own); null unplugs it.
void SetCheckingServerFactory(CheckingServerFactory factory);
CheckingServerFactory GetCheckingServerFactory();
