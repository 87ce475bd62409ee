#pragma once
// The XML messages between the launcher and PlayDock. The launcher sends requests ("...In"); PlayDock
// answers and notifies ("...Out", "SetParams"). Values are attributes; a missing attribute reads as 0 or
// empty text. Documents are printed by TinyXML (four-space indentation, "\n", no declaration).
//
// Pure functions: any thread. The callbacks run on the thread that dispatches (CInterCom::Poll's caller).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PDInterCom {

struct PackInfo {
  std::string m_name;
  int32_t m_readyBuild = 0;
  int32_t m_serverBuild = 0;
  bool m_enabled = false;
  int32_t m_priority = 0;
  // The four sizes are present when "ReadyDone" is.
  bool m_hasSizes = false;
  int64_t m_readyDone = 0;
  int64_t m_readyTotal = 0;
  int64_t m_downloadDone = 0;
  int64_t m_downloadTotal = 0;
};

struct PackInfos {
  int32_t m_apiVersion = 0;
  int32_t m_playDockBuild = 0;
  int32_t m_serverBuild = 0;
  bool m_fullPackSet = false;
  std::string m_buildInfo;
  int64_t m_lastServerVerified = 0;
  std::vector<PackInfo> m_packs;  // in document order
};

struct Progress {
  int64_t m_readyDone = 0;
  int64_t m_readyTotal = 0;
  int64_t m_downloadDone = 0;
  int64_t m_downloadTotal = 0;
  int64_t m_alreadyDownloaded = 0;
  int64_t m_downloadRate = 0;
  std::optional<PackInfos> m_packs;
};

struct SessionParams {
  int64_t m_processId = 0;
  int32_t m_apiVersion = 0;
  bool m_lightMode = false;
  int32_t m_clientAccepted = 0;
};

// A pack's wanted state, as "SetPackStateExIn" carries it.
struct PackState {
  std::string m_name;
  int32_t m_enable = 0;
  int32_t m_priority = 0;
  bool operator==(const PackState&) const = default;
};

// What PlayDock's messages call; each entry may be empty.
struct Callbacks {
  std::function<void(const std::string& raw)> m_protocolError;
  std::function<void(const PackInfos&)> m_packInfos;
  std::function<void(const PackInfos&)> m_newBuildInfo;
  std::function<void(int32_t newBuild, const std::string& buildInfo)> m_newBuildDetected;
  std::function<void(int32_t downloadLimit, int32_t uploadLimit, int32_t connections)> m_networkParams;
  std::function<void(const Progress&)> m_progress;
  std::function<void()> m_reconnected;
  std::function<void(int32_t errorCode)> m_packagesFileError;
  std::function<void(const SessionParams&)> m_params;
};

std::string MakeGetPackInfos();
std::string MakeSetPackStates(const std::vector<PackState>& states);
std::string MakeSetAcceptedBuild(int32_t build);
std::string MakeTerminate();

// Parses one received message and calls its callbacks; false (and nothing called) when it does not parse,
// has no root or names no known message.
bool DispatchMessage(const std::string& text, const Callbacks& callbacks);

}  // namespace PDInterCom
