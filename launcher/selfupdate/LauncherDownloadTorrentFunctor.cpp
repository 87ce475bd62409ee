#include "launcher/selfupdate/LauncherDownloadTorrentFunctor.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/selfupdate/TemporaryCopy.h"
#include "platform/UniqueFolder.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <string_view>
#include <system_error>
#include <utility>

namespace LauncherDownloadTorrent {
namespace fs = std::filesystem;

LauncherDownloadTorrentFunctor::LauncherDownloadTorrentFunctor(Strong<AbstractServer::IAbstractServer> server,
                                                               Strong<LauncherDownloadTorrentView> view,
                                                               std::string gameRoot)
    : HttpHandlerFunctorBase(std::move(server)), m_view(std::move(view)), m_gameRoot(std::move(gameRoot))
{
}

bool LauncherDownloadTorrentFunctor::OnComplete(const char* data, size_t size)
{
  Strong<LauncherDownloadTorrentFunctor> keepAlive(this);
  const fs::path copies = SelfUpdate::TemporaryCopiesFolder(m_gameRoot);
  std::error_code error;
  fs::create_directories(copies, error);
  const fs::path folder = Platform::CreateUniqueFolder(copies, SelfUpdate::kTemporaryCopyPrefix);
  const fs::path torrentPath = folder.string() + "/" + Resources::LoadString(StringId::LauncherTorrent);
  Stop();
  if (folder.empty() || !IO::ReplaceFileAtomically(torrentPath.string(), std::string_view(data, size))) {
    KR_REPORT("Can't store the launcher torrent in %s", copies.c_str());
    m_view->OnAccessRightsError();
    return true;
  }
  m_torrentPath = torrentPath;
  m_view->OnFinish();
  return true;
}

void LauncherDownloadTorrentFunctor::OnError(int code)
{
  Strong<LauncherDownloadTorrentFunctor> keepAlive(this);
  Stop();
  m_view->OnServerError(code);
}

void LauncherDownloadTorrentFunctor::OnHttpError(int code)
{
  Strong<LauncherDownloadTorrentFunctor> keepAlive(this);
  Stop();
  m_view->OnLogicError(code);
}

}  // namespace LauncherDownloadTorrent
