#pragma once
// The patch request's server: reads "CurrentVersion.xdb" and "PatchesHistory.xdb", works out the route from
// the installed version and fetches the torrent file of every patch on it. Every chain ends with exactly one
// event:
// - PatchesEvent: the patches to download, and whether the installation is too old to patch (isOld);
// - FinishedEvent: nothing to download now;
// - LauncherUpdateEvent: the launcher must be updated first;
// - ErrorEvent (transport code) or HttpErrorEvent (HTTP code, or kNoRoute / kBadDocument of HttpEvents).
//
// An installation at the current release checks for an advance patch set on the way ("advance-patch mode"):
// when one can be reached, PatchServerValues records its target, and nothing is downloaded now; failures of
// that check are silent. Before finishing, the client may download the channel server list to
// "Personal/srvlist.xml".
//
// Main thread only: subscribe, call Request, then Process from the owner's timer until an event ends the
// chain. Reads and sets PatchServerValues and the settings "prepatch_ready" and "chnSrvlistUrl".

#include "basic/EventList.h"
#include "basic/RefCounter.h"
#include "documents/PatchServerDocuments.h"
#include "net/HttpEvents.h"
#include "net/PatchInfo.h"
#include "net/ServerConfig.h"
#include "net/detail/DocumentClient.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class IPatchServer : public RefCounter {
public:
  // The patches to download, in route order, and whether the installation is too old to patch.
  EventList<void(const Strong<PatchInfos>& patches, bool isOld)>& PatchesEvent() { return m_patches; }
  // Nothing to download now.
  EventList<void()>& FinishedEvent() { return m_finished; }
  // The launcher must be updated first.
  EventList<void()>& LauncherUpdateEvent() { return m_launcherUpdate; }
  // A transport code.
  HttpEvents::ErrorEventList& ErrorEvent() { return m_error; }
  // An HTTP code, kNoRoute or kBadDocument.
  HttpEvents::HttpErrorEventList& HttpErrorEvent() { return m_httpError; }

  // Starts the chain; true when it was started.
  virtual bool Request() = 0;
  // Runs the chain's ready steps with the milliseconds since the previous call; false once the current
  // request failed.
  virtual bool Process(uint64_t elapsedMs) = 0;

protected:
  EventList<void(const Strong<PatchInfos>& patches, bool isOld)> m_patches;
  EventList<void()> m_finished;
  EventList<void()> m_launcherUpdate;
  HttpEvents::ErrorEventList m_error;
  HttpEvents::HttpErrorEventList m_httpError;
};

// What the patch client takes from the launcher besides the server.
struct PatchClientOptions {
  // The launcher's own version; the server's "launcherVersion" must equal it.
  std::string m_launcherVersion;
  // The page's channel server-list setting (command 11): whether to fetch the list, and its address (used
  // when the setting "chnSrvlistUrl" is empty).
  bool m_usesChannelServerList = false;
  std::string m_channelServerListUrl;
  // Where the list is saved: "Personal/srvlist.xml" of the game root, the launcher running in its bin folder.
  std::filesystem::path m_serverListFile = "../Personal/srvlist.xml";
};

// The server and path of a server-list address: after the first "//", up to the next "/" is the host (with
// ":port", else port 80), the rest is the path ("/" when there is none). Without "//" the host is empty.
struct ServerListAddress {
  std::string m_host;
  uint16_t m_port = 80;
  std::string m_path;
};
ServerListAddress SplitServerListUrl(std::string_view url);

class HttpPatchClient final : public DocumentServer::DocumentClient<IPatchServer> {
public:
  HttpPatchClient(const ServerConfig& config, std::string installedVersion, PatchClientOptions options = {});

  bool Request() override;

private:
  enum class Step { Idle, CurrentVersion, History, Torrents, ServerList, Ended };

  void OnBody(std::string_view body) override;
  void OnTransportError(int code) override;
  void OnHttpError(int code) override;

  void TakeCurrentVersion(std::string_view body);
  void TakeHistory(std::string_view body);
  void TakeTorrent(std::string_view body);
  void TakeServerList(std::string_view body);
  // Requests the next torrent of the route, or reports the patches when all are in.
  void FetchNextTorrent();
  // The last step: the server list when the page asked for one, then FinishedEvent.
  void FetchServerList();
  // Reports a failure (`event` with `code`) and ends, or in advance-patch mode goes on quietly.
  void Fail(EventList<void(int)>& event, int code);

  const std::string m_installedVersion;
  const PatchClientOptions m_options;
  Step m_step = Step::Idle;
  bool m_advanceMode = false;
  bool m_isOld = false;
  std::vector<PatchesTree::UpdateItem> m_route;  // the patches whose torrents are being fetched
  Strong<PatchInfos> m_patchInfos;
};
