#include "net/PatchServer.h"

#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "io/AtomicFile.h"
#include "basic/Report.h"
#include "net/PatchRoute.h"
#include "net/PatchServerValues.h"
#include "net/VersionCompare.h"
#include "xml/XmlDocument.h"

#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

namespace {

constexpr char kCurrentVersionFile[] = "CurrentVersion.xdb";
constexpr char kHistoryFile[] = "PatchesHistory.xdb";
constexpr uint16_t kDefaultServerListPort = 80;

GlobalVar s_prepatchReady("prepatch_ready");
GlobalVar s_serverListUrl("chnSrvlistUrl");

// Replaces `file` with `bytes` through a temporary file beside it, so that a reader never sees half a list.
// Failures are only reported: the list is a convenience for the page.
void ReplaceFile(const std::filesystem::path& file, std::string_view bytes)
{
  std::error_code error;
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  if (!IO::ReplaceFileAtomically(file, bytes))
    KR_REPORT("Can't replace %s", file.string().c_str());
}

}  // namespace

ServerListAddress SplitServerListUrl(std::string_view url)
{
  ServerListAddress address;
  const size_t scheme = url.find("//");
  const std::string_view rest = scheme == std::string_view::npos ? std::string_view() : url.substr(scheme + 2);
  const size_t slash = rest.find('/');
  const std::string_view hostPart = rest.substr(0, slash);
  address.m_path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  const size_t colon = hostPart.find(':');
  address.m_host = std::string(hostPart.substr(0, colon));
  if (colon != std::string_view::npos) {
    // A port that is no number, or out of range, is port 0, which no server accepts.
    const std::string_view digits = hostPart.substr(colon + 1);
    uint16_t port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    address.m_port = error == std::errc() ? port : 0;
  } else {
    address.m_port = kDefaultServerListPort;
  }
  return address;
}

HttpPatchClient::HttpPatchClient(const ServerConfig& config, std::string installedVersion, PatchClientOptions options)
    : DocumentClient(config), m_installedVersion(std::move(installedVersion)), m_options(std::move(options))
{
  Config::LinkKeyTable();
}

bool HttpPatchClient::Request()
{
  m_step = Step::CurrentVersion;
  m_advanceMode = false;
  Fetch(kCurrentVersionFile);
  return true;
}

void HttpPatchClient::OnBody(std::string_view body)
{
  switch (m_step) {
  case Step::CurrentVersion:
    TakeCurrentVersion(body);
    break;
  case Step::History:
    TakeHistory(body);
    break;
  case Step::Torrents:
    TakeTorrent(body);
    break;
  case Step::ServerList:
    TakeServerList(body);
    break;
  case Step::Idle:
  case Step::Ended:
    break;
  }
}

void HttpPatchClient::OnTransportError(int code)
{
  Fail(m_error, code);
}

void HttpPatchClient::OnHttpError(int code)
{
  Fail(m_httpError, code);
}

void HttpPatchClient::Fail(EventList<void(int)>& event, int code)
{
  if (m_advanceMode) {
    FetchServerList();
    return;
  }
  m_step = Step::Ended;
  event.Raise(code);
}

void HttpPatchClient::TakeCurrentVersion(std::string_view body)
{
  CurrentVersion current;
  if (!Xml::ReadDocument(body, current)) {
    Fail(m_httpError, HttpEvents::kBadDocument);
    return;
  }
  PatchServerValues::ServerGameVersion() = current.m_gameVersion;
  const bool upToDate = m_installedVersion == current.m_gameVersion;
  const bool hasPrepatch = !current.m_prepatchVersion.empty();
  // A server that names no launcher has no launcher release to offer: only a named one that differs from
  // this launcher's asks for the launcher's update first.
  const bool otherLauncher =
      !current.m_launcherVersion.empty() && current.m_launcherVersion != m_options.m_launcherVersion;
  if (upToDate && otherLauncher) {
    m_step = Step::Ended;
    m_launcherUpdate.Raise();
    return;
  }
  if (upToDate && (!hasPrepatch || s_prepatchReady.GetString() == current.m_prepatchVersion)) {
    FetchServerList();
    return;
  }
  m_advanceMode = upToDate && !PatchServerValues::FutureUpdateMode();
  m_step = Step::History;
  Fetch(kHistoryFile);
}

void HttpPatchClient::TakeHistory(std::string_view body)
{
  PatchesTree tree;
  if (!Xml::ReadDocument(body, tree)) {
    Fail(m_httpError, HttpEvents::kBadDocument);
    return;
  }
  m_isOld = CompareVersions(m_installedVersion, tree.m_oldVersionNumber) <= 0;
  const bool limitToRelease = !PatchServerValues::FutureUpdateMode() && !m_advanceMode;
  PatchRoute::Route route = PatchRoute::FindRoute(
      tree, m_installedVersion,
      limitToRelease ? std::optional<std::string>(PatchServerValues::ServerGameVersion()) : std::nullopt);
  if (!route.m_ok) {
    Fail(m_httpError, HttpEvents::kNoRoute);
    return;
  }
  if (route.m_updates.empty()) {
    FetchServerList();
    return;
  }
  if (m_advanceMode) {
    PatchServerValues::PrepatchTarget() = route.m_newestVersion;
    PatchServerValues::PrepatchAvailable() = true;
    FetchServerList();
    return;
  }
  m_route = std::move(route.m_updates);
  m_patchInfos = MakeStrong<PatchInfos>();
  m_step = Step::Torrents;
  FetchNextTorrent();
}

void HttpPatchClient::TakeTorrent(std::string_view body)
{
  const PatchesTree::UpdateItem& update = m_route[m_patchInfos->m_patches.size()];
  m_patchInfos->m_patches.push_back(
      MakeStrong<PatchInfo>(update.m_patchedTo, PatchInfo::kRoutePatch, update.m_torrentFile, std::string(body)));
  FetchNextTorrent();
}

void HttpPatchClient::FetchNextTorrent()
{
  const size_t fetched = m_patchInfos->m_patches.size();
  if (fetched < m_route.size()) {
    Fetch(m_route[fetched].m_torrentFile);
    return;
  }
  m_step = Step::Ended;
  m_patches.Raise(m_patchInfos, m_isOld);
}

void HttpPatchClient::FetchServerList()
{
  m_advanceMode = false;
  if (!m_options.m_usesChannelServerList || PatchServerValues::FutureUpdateMode()) {
    m_step = Step::Ended;
    m_finished.Raise();
    return;
  }
  const std::string& configured = s_serverListUrl.GetString();
  const ServerListAddress address =
      SplitServerListUrl(configured.empty() ? m_options.m_channelServerListUrl : configured);
  m_step = Step::ServerList;
  FetchFrom(address.m_host, address.m_port, address.m_path);
}

void HttpPatchClient::TakeServerList(std::string_view body)
{
  ReplaceFile(m_options.m_serverListFile, body);
  m_step = Step::Ended;
  m_finished.Raise();
}
