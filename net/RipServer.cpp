#include "net/RipServer.h"

#include "documents/PatchServerDocuments.h"
#include "xml/XmlDocument.h"

namespace {

constexpr char kLauncherTorrentFile[] = "Launcher.torrent";

}  // namespace

HttpRipClient::HttpRipClient(const ServerConfig& config) : DocumentClient(config) {}

bool HttpRipClient::Request()
{
  m_step = Step::History;
  Fetch("PatchesHistory.xdb");
  return true;
}

void HttpRipClient::OnBody(std::string_view body)
{
  switch (m_step) {
  case Step::History: {
    PatchesTree tree;
    if (!Xml::ReadDocument(body, tree)) {
      m_step = Step::Ended;
      m_httpError.Raise(HttpEvents::kBadDocument);
      return;
    }
    m_info = MakeStrong<RipPatchInfo>();
    m_info->m_ripTorrentFile = tree.m_ripTorrentFile;
    m_versionFileName = tree.m_versionFile;
    m_step = Step::RipTorrent;
    Fetch(m_info->m_ripTorrentFile);
    break;
  }
  case Step::RipTorrent:
    m_info->m_ripTorrent.assign(body);
    m_step = Step::LauncherTorrent;
    Fetch(kLauncherTorrentFile);
    break;
  case Step::LauncherTorrent:
    m_info->m_launcherTorrentFile = kLauncherTorrentFile;
    m_info->m_launcherTorrent.assign(body);
    m_step = Step::VersionFile;
    Fetch(m_versionFileName);
    break;
  case Step::VersionFile:
    m_info->m_versionFile.assign(body);
    m_step = Step::Ended;
    m_ripInfo.Raise(m_info);
    break;
  case Step::Idle:
  case Step::Ended:
    break;
  }
}
