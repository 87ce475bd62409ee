#pragma once
// The initial check's server: asks "PatchesHistory.xdb" whether an interrupted chain of patches (the
// installed version followed by the target of each patch) still follows the patch history. The chain ends
// with exactly one event: ConsistentEvent, InconsistentEvent, ErrorEvent (transport code) or HttpErrorEvent
// (HTTP code, or kBadDocument).
//
// Main thread only: subscribe, call Request, then Process from the owner's timer until an event ends it.

#include "basic/EventList.h"
#include "basic/RefCounter.h"
#include "net/HttpEvents.h"
#include "net/ServerConfig.h"
#include "net/detail/DocumentClient.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ICheckingServer : public RefCounter {
public:
  // The history leads along the sequence.
  EventList<void()>& ConsistentEvent() { return m_consistent; }
  // The history does not.
  EventList<void()>& InconsistentEvent() { return m_inconsistent; }
  // A transport code.
  HttpEvents::ErrorEventList& ErrorEvent() { return m_error; }
  // An HTTP code, or kBadDocument.
  HttpEvents::HttpErrorEventList& HttpErrorEvent() { return m_httpError; }

  // Starts the request; true when it was started.
  virtual bool Request() = 0;
  // Runs the ready steps with the milliseconds since the previous call; false once the request failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

protected:
  EventList<void()> m_consistent;
  EventList<void()> m_inconsistent;
  HttpEvents::ErrorEventList m_error;
  HttpEvents::HttpErrorEventList m_httpError;
};

class HttpCheckingClient final : public DocumentServer::DocumentClient<ICheckingServer> {
public:
  // The client for `versionSequence`; none when the sequence is empty.
  static Strong<HttpCheckingClient> Create(const ServerConfig& config, std::vector<std::string> versionSequence);

  bool Request() override;

private:
  HttpCheckingClient(const ServerConfig& config, std::vector<std::string> versionSequence);
  void OnBody(std::string_view body) override;

  const std::vector<std::string> m_versionSequence;
};
