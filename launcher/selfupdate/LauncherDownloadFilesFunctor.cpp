/*
 * Runs the download of one torrent, the launcher's, on the shared torrent download base. Create
 * makes the session for the torrent's own folder, Start adds the torrent and hands it to the
 * base's ticks, and completion is passed on to the view.
 */
#include "launcher/selfupdate/LauncherDownloadFilesFunctor.h"

#include "launcher/download/DownloadSession.h"

#include <utility>

namespace LauncherDownloadFiles {
namespace fs = std::filesystem;
using namespace TorrentsBased;

Strong<LauncherDownloadFilesFunctor> LauncherDownloadFilesFunctor::Create(Strong<LauncherDownloadFilesView> view,
                                                                          const fs::path& torrentPath)
{
  if (!view || torrentPath.empty())
    return nullptr;
  Strong<BitTorrent::ITorrentSession> session = CreateDownloadSession(torrentPath.parent_path());
  if (!session)
    return nullptr;
  return MakeStrong<LauncherDownloadFilesFunctor>(std::move(view), std::move(session), torrentPath);
}

// The base is initialised before the members, so parent_path() is read while `torrentPath` still
// holds its value; the move into the member comes after.
LauncherDownloadFilesFunctor::LauncherDownloadFilesFunctor(Strong<LauncherDownloadFilesView> view,
                                                           Strong<BitTorrent::ITorrentSession> session,
                                                           fs::path torrentPath)
    : TorrentBasedDownloadFunctorBase(std::move(view), std::move(session), torrentPath.parent_path()),
      m_torrentPath(std::move(torrentPath))
{
}

bool LauncherDownloadFilesFunctor::Start(bool)
{
  m_torrent = GetSession()->AddTorrent(m_torrentPath);
  if (!m_torrent) {
    // The session is released before the event, so it is already given up when the page learns of
    // the error.
    ReleaseSession();
    GetView()->OnTorrentError();
    return false;
  }
  return RunTorrents({m_torrent}, kTickPeriodMs);
}

void LauncherDownloadFilesFunctor::OnDownloadComplete()
{
  GetView()->OnComplete();
}

}  // namespace LauncherDownloadFiles
