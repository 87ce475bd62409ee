#pragma once
// The patch server's answer to "is this interrupted chain of patches still valid?", as the initial check
// needs it: a client that fetches the patch history and tells whether it leads along a version sequence.
// The client itself belongs to the patch-server protocols; it is plugged in here through a factory, and
// while none is plugged in no client is made (the initial check then reports "ready to update").
//
// Main thread only.

#include "basic/EventList.h"
#include "basic/RefCounter.h"

#include <cstdint>
#include <string>
#include <vector>

class AppParams;

class ICheckingServer : public RefCounter {
public:
  // The history leads along the sequence.
  EventList<void()>& ConsistentEvent() { return m_consistent; }
  // The history does not.
  EventList<void()>& InconsistentEvent() { return m_inconsistent; }
  // A transport failure (the transport codes of the HTTP client).
  EventList<void(int)>& ErrorEvent() { return m_error; }
  // An HTTP status, or -3 when the history does not parse.
  EventList<void(int)>& HttpErrorEvent() { return m_httpError; }

  // Starts the exchange; true when it could be started.
  virtual bool Request() = 0;
  // Does the socket work due after `elapsedMs`; false once the exchange failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

protected:
  EventList<void()> m_consistent;
  EventList<void()> m_inconsistent;
  EventList<void(int)> m_error;
  EventList<void(int)> m_httpError;
};

// Makes the client for the server settings of `params` and the sequence (installed version first, then the
// target of each patch); null when it cannot be made.
using CheckingServerFactory = Strong<ICheckingServer> (*)(const AppParams& params,
                                                          const std::vector<std::string>& versionSequence);

// Plugs the client in (the application does so at start-up); null unplugs it.
void SetCheckingServerFactory(CheckingServerFactory factory);
CheckingServerFactory GetCheckingServerFactory();
