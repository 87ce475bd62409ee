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
  using OutcomeEventList = EventList<void()>;

  // Starts the request; true.
  virtual bool Request() = 0;
  // Runs the ready steps with the milliseconds since the previous call; false once the request failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

  virtual OutcomeEventList& ConsistentEvent() = 0;
  virtual OutcomeEventList& InconsistentEvent() = 0;
  virtual HttpEvents::ErrorEventList& ErrorEvent() = 0;
  virtual HttpEvents::HttpErrorEventList& HttpErrorEvent() = 0;
};

class HttpCheckingClient final : public detail::DocumentClient<ICheckingServer> {
public:
  // The client for `versionSequence`; none when the sequence is empty.
  static Strong<HttpCheckingClient> Create(const ServerConfig& config, std::vector<std::string> versionSequence);

  bool Request() override;

  OutcomeEventList& ConsistentEvent() override { return m_consistentEvent; }
  OutcomeEventList& InconsistentEvent() override { return m_inconsistentEvent; }

private:
  HttpCheckingClient(const ServerConfig& config, std::vector<std::string> versionSequence);
  void OnBody(std::string_view body) override;

  const std::vector<std::string> m_versionSequence;
  OutcomeEventList m_consistentEvent;
  OutcomeEventList m_inconsistentEvent;
};
