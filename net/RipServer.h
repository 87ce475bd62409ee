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
  using RipInfoEventList = EventList<void(const Strong<RipPatchInfo>& info)>;

  // Starts the chain; true.
  virtual bool Request() = 0;
  // Runs the chain's ready steps with the milliseconds since the previous call; false once a request failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

  virtual RipInfoEventList& RipInfoEvent() = 0;
  virtual HttpEvents::ErrorEventList& ErrorEvent() = 0;
  virtual HttpEvents::HttpErrorEventList& HttpErrorEvent() = 0;
};

class HttpRipClient final : public detail::DocumentClient<IRipServer> {
public:
  explicit HttpRipClient(const ServerConfig& config);

  bool Request() override;

  RipInfoEventList& RipInfoEvent() override { return m_ripInfoEvent; }

private:
  enum class Step { Idle, History, RipTorrent, LauncherTorrent, VersionFile, Ended };

  void OnBody(std::string_view body) override;

  Step m_step = Step::Idle;
  std::string m_versionFileName;
  Strong<RipPatchInfo> m_info;
  RipInfoEventList m_ripInfoEvent;
};
