#include "launcher/repair/RipDownloadFunctor.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/app/AppParams.h"
#include "launcher/download/DownloadSession.h"
#include "launcher/repair/RepairFile.h"
#include "launcher/repair/RepairList.h"
#include "torrent/TorrentFiles.h"

#include <libtorrent/torrent_info.hpp>

#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace RipDownload {
namespace fs = std::filesystem;
using namespace TorrentsBased;

namespace {

bool WriteTorrentFile(const fs::path& path, const std::string& bytes)
{
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  Repair::RemoveStaleTemporaries({path});
  return IO::ReplaceFileAtomically(path.string(), bytes);
}

// The library's part file of the torrent in the download folder, ".<info hash in hex>.parts" (the v2 hash cut to
// 20 bytes when the torrent has one): it holds the bytes of unwanted files that share a piece with wanted
// ones, of no use once the package is applied. Nothing when the torrent does not load.
std::optional<fs::path> PartFileOf(const fs::path& torrentFile, const fs::path& folder)
{
  lt::error_code error;
  const lt::torrent_info info(torrentFile.string(), error);
  if (error)
    return std::nullopt;
  std::ostringstream name;
  name << '.' << info.info_hashes().get_best() << ".parts";
  return folder / name.str();
}

}  // namespace

Strong<RipDownloadFunctor> RipDownloadFunctor::Create(Strong<RipDownloadView> view, const AppParams& params,
                                                      std::vector<Game::RipFile> files, Strong<RipPatchInfo> info)
{
  if (!view || !info || files.empty() || params.m_patchesDir.empty())
    return nullptr;
  Strong<BitTorrent::ITorrentSession> session = CreateDownloadSession(params.m_patchesDir);
  if (!session)
    return nullptr;
  return MakeStrong<RipDownloadFunctor>(std::move(view), std::move(session), std::move(files), std::move(info),
                                        params.m_patchesDir);
}

RipDownloadFunctor::RipDownloadFunctor(Strong<RipDownloadView> view, Strong<BitTorrent::ITorrentSession> session,
                                       std::vector<Game::RipFile> files, Strong<RipPatchInfo> info, fs::path folder)
    : TorrentBasedDownloadFunctorBase(std::move(view), std::move(session), std::move(folder)),
      m_files(std::move(files)),
      m_info(std::move(info))
{
}

bool RipDownloadFunctor::Start(bool)
{
  if (m_torrent || m_package || GetTimer())
    return false;
  for (const Game::RipFile& file : m_files) {
    if (!Repair::PathInside(GetFolder(), file.m_path)) {
      KR_REPORT("Refused repair entry \"%s\"", file.m_path.c_str());
      return FailStart();
    }
  }
  const std::vector<std::string> wanted = Repair::WantedFiles(m_files);

  if (!PlaceTorrents())
    return FailStart();
  if (!WriteTorrents()) {
    GetView()->OnDiskSpaceError();
    return false;
  }
  if (wanted.empty()) {
    // Only empty files are damaged: the application makes them; the page still learns of it after the start.
    m_nothingToFetch = true;
    ReleaseSession();
    return CreateTimer() && StartTimer(kFirstTickMs);
  }
  if (WantsLauncherFile(wanted)) {
    ReleaseSession();
    static_cast<RipDownloadView&>(*GetView()).OnLauncherRepair();
    return true;
  }
  if (!AddRepairTorrent(wanted))
    return FailStart();
  return RunTorrents({m_torrent}, kTickPeriodMs);
}

bool RipDownloadFunctor::PlaceTorrents()
{
  std::optional<fs::path> ripPath = Repair::PathInside(GetFolder(), m_info->m_ripTorrentFile);
  std::optional<fs::path> launcherPath = Repair::PathInside(GetFolder(), m_info->m_launcherTorrentFile);
  if (!ripPath || !launcherPath) {
    KR_REPORT("Refused torrent name \"%s\" or \"%s\"", m_info->m_ripTorrentFile.c_str(),
              m_info->m_launcherTorrentFile.c_str());
    return false;
  }
  m_ripTorrentPath = *ripPath;
  m_launcherTorrentPath = *launcherPath;
  return true;
}

bool RipDownloadFunctor::WriteTorrents()
{
  return WriteTorrentFile(m_ripTorrentPath, m_info->m_ripTorrent) &&
         WriteTorrentFile(m_launcherTorrentPath, m_info->m_launcherTorrent);
}

bool RipDownloadFunctor::WantsLauncherFile(const std::vector<std::string>& wanted) const
{
  // A launcher torrent that does not load names no launcher file: the package then repairs the file itself.
  std::optional<std::vector<BitTorrent::TorrentFileEntry>> launcherFiles =
      BitTorrent::ReadTorrentFileList(m_launcherTorrentPath);
  if (!launcherFiles)
    return false;
  return bool(Repair::FindLauncherFile(wanted, Repair::LauncherInstallPaths(*launcherFiles)));
}

bool RipDownloadFunctor::AddRepairTorrent(const std::vector<std::string>& wanted)
{
  m_torrent = GetSession()->AddTorrentWanting(m_ripTorrentPath, GetFolder(), wanted);
  return bool(m_torrent);
}

bool RipDownloadFunctor::FailStart()
{
  m_torrent = nullptr;
  ReleaseSession();
  GetView()->OnTorrentError();
  return false;
}

bool RipDownloadFunctor::Tick(uint64_t elapsedMs)
{
  if (!m_nothingToFetch)
    return TorrentBasedDownloadFunctorBase::Tick(elapsedMs);
  // A report may lead the page to replace this job.
  Strong<RipDownloadFunctor> keepAlive(this);
  if (GetTimer())
    Complete();
  return true;
}

void RipDownloadFunctor::OnDownloadComplete()
{
  auto package = MakeStrong<Repair::RepairPackage>();
  package->m_files = m_files;
  package->m_folder = GetFolder();
  if (m_torrent) {
    // A torrent of a folder keeps its files in a folder of its name.
    std::vector<BitTorrent::TorrentFileEntry> files;
    m_torrent->CollectWantedFiles(files);
    const std::string prefix = m_torrent->GetName() + "/";
    if (!files.empty() && files.front().path.starts_with(prefix)) {
      package->m_folder /= m_torrent->GetName();
      package->m_leftovers.push_back(package->m_folder);
    }
    package->m_leftovers.push_back(GetFolder() / (m_ripTorrentPath.filename().string() + ".fastresume"));
    if (std::optional<fs::path> partFile = PartFileOf(m_ripTorrentPath, GetFolder()))
      package->m_leftovers.push_back(std::move(*partFile));
  }
  m_torrent = nullptr;
  m_package = std::move(package);
  GetView()->OnComplete();
}

double RipDownloadFunctor::ChooseDownloadLimitKB(double measuredKB, bool& pauseSession)
{
  if (m_besideGame)
    return GameAwareLimitKB();
  return TorrentBasedDownloadFunctorBase::ChooseDownloadLimitKB(measuredKB, pauseSession);
}

}  // namespace RipDownload
