#pragma once
// The repair's server: reads "PatchesHistory.xdb" for the names of the repair files, then fetches the repair
// package's torrent, "Launcher.torrent" and the server's game version file, in that order. The chain ends
// with exactly one event: RipInfoEvent with the files, ErrorEvent (transport code) or HttpErrorEvent (HTTP
// code, or kBadDocument).
//
// Main thread only: subscribe, call Request, then Process from the owner's timer until an event ends it.

#include "basic/EventList.h"
#include "basic/RefCounter.h"
#include "net/HttpEvents.h"
#include "net/PatchInfo.h"
#include "net/ServerConfig.h"
#include "net/detail/DocumentClient.h"

#include <cstdint>
#include <string>
#include <string_view>

class IRipServer : public RefCounter {
public:
  // The repair's files.
  EventList<void(const Strong<RipPatchInfo>& info)>& RipInfoEvent() { return m_ripInfo; }
  // A transport code.
  HttpEvents::ErrorEventList& ErrorEvent() { return m_error; }
  // An HTTP code, or kBadDocument.
  HttpEvents::HttpErrorEventList& HttpErrorEvent() { return m_httpError; }

  // Starts the chain; true when it was started.
  virtual bool Request() = 0;
  // Runs the chain's ready steps with the milliseconds since the previous call; false once a request failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

protected:
  EventList<void(const Strong<RipPatchInfo>& info)> m_ripInfo;
  HttpEvents::ErrorEventList m_error;
  HttpEvents::HttpErrorEventList m_httpError;
};

class HttpRipClient final : public DocumentServer::DocumentClient<IRipServer> {
public:
  explicit HttpRipClient(const ServerConfig& config);

  bool Request() override;

private:
  enum class Step { Idle, History, RipTorrent, LauncherTorrent, VersionFile, Ended };

  void OnBody(std::string_view body) override;

  Step m_step = Step::Idle;
  std::string m_versionFileName;
  Strong<RipPatchInfo> m_info;
};
