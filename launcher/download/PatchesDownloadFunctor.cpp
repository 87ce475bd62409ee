#include "launcher/download/PatchesDownloadFunctor.h"

#include "launcher/app/AppParams.h"
#include "launcher/download/DownloadSession.h"
#include "launcher/download/PatchFileNames.h"
#include "launcher/download/PatchTorrentFiles.h"
#include "launcher/app/SignedProgram.h"
#include "nstl/StrProc.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "torrent/TorrentFiles.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <utility>

namespace PatchesDownload {
namespace fs = std::filesystem;
using namespace TorrentsBased;
namespace {

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

Strong<PatchesDownloadFunctor> PatchesDownloadFunctor::Create(Strong<PatchesDownloadView> view,
                                                              const AppParams& params, Strong<PatchInfos> patches)
{
  if (!view || !patches)
    return nullptr;
  Strong<BitTorrent::ITorrentSession> session = CreateDownloadSession(params.m_patchesDir);
  if (!session)
    return nullptr;
  return MakeStrong<PatchesDownloadFunctor>(std::move(view), std::move(session), std::move(patches),
                                            params.m_patchesDir);
}

PatchesDownloadFunctor::PatchesDownloadFunctor(Strong<PatchesDownloadView> view,
                                               Strong<BitTorrent::ITorrentSession> session, Strong<PatchInfos> patches,
                                               fs::path folder)
    : TorrentBasedDownloadFunctorBase(std::move(view), std::move(session), std::move(folder)),
      m_patches(std::move(patches)),
      m_toolName(Lower(Resources::LoadString(StringId::PatchTool))),
      m_toolSignatureName(Lower(SignatureFile(Resources::LoadString(StringId::PatchTool)))),
      m_versionFileName("game.version")
{
}

bool PatchesDownloadFunctor::Start(bool full)
{
  if (!CreateTimer())
    return false;

  TorrentFilesResult written = TorrentFilesResult::kNoPatches;
  if (!m_patches->m_patches.empty() && !GetFolder().empty()) {
    std::error_code ignored;
    fs::create_directories(GetFolder(), ignored);
    Strong<IDiskSpaceChecker> space = CreateDiskSpaceChecker(GetFolder());
    written = space ? WriteTorrentFiles(*m_patches, GetFolder(), *space) : TorrentFilesResult::kCannotWrite;
  }
  if (written != TorrentFilesResult::kOk) {
    SetStatus(written == TorrentFilesResult::kCannotWrite ? kAccessFailure
              : written == TorrentFilesResult::kNoSpace   ? kDiskSpaceFailure
                                                          : kTorrentFailure);
    StartTimer(kFailureTickMs);
    return false;
  }

  for (const Strong<PatchInfo>& patch : m_patches->m_patches) {
    const fs::path torrentFile = *TorrentFilePath(GetFolder(), patch->m_torrentFile);
    Strong<BitTorrent::ITorrent> torrent =
        full ? GetSession()->AddTorrent(torrentFile) : AddWithoutSkippedFiles(torrentFile);
    if (!torrent) {
      // The torrents added so far would start on their own (the library's queue manages them).
      m_torrents.clear();
      ReleaseSession();
      LeaveTimer();
      GetView()->OnTorrentError();
      return false;
    }
    m_torrents.push_back(std::move(torrent));
  }
  return RunTorrents(m_torrents, kTickPeriodMs);
}

Strong<BitTorrent::ITorrent> PatchesDownloadFunctor::AddWithoutSkippedFiles(const fs::path& torrentFile)
{
  std::optional<std::vector<BitTorrent::TorrentFileEntry>> files = BitTorrent::ReadTorrentFileList(torrentFile);
  if (!files)
    return nullptr;
  std::vector<std::string> wanted;
  std::vector<std::string> skipped;
  for (const BitTorrent::TorrentFileEntry& file : *files)
    (IsSkippedPatchFile(file.path) ? skipped : wanted).push_back(file.path);
  // Wanted from the add on: the library's queue may start the torrent before a later selection holds.
  Strong<BitTorrent::ITorrent> torrent = GetSession()->AddTorrentWanting(torrentFile, GetFolder(), wanted);
  if (torrent)
    m_skippedFiles.insert(m_skippedFiles.end(), skipped.begin(), skipped.end());
  return torrent;
}

Strong<CumulativePatch> PatchesDownloadFunctor::ListDownloadedFiles() const
{
  auto result = MakeStrong<CumulativePatch>();
  for (size_t i = 0; i < m_torrents.size(); ++i) {
    MultiPatch::Entry entry;
    entry.m_version = m_patches->m_patches[i]->m_patchedTo;
    std::vector<BitTorrent::TorrentFileEntry> files;
    m_torrents[i]->CollectWantedFiles(files);
    for (const BitTorrent::TorrentFileEntry& file : files) {
      const fs::path path = GetFolder() / file.path;
      std::error_code error;
      if (!fs::is_regular_file(path, error))
        continue;
      const std::string name = Lower(path.filename().string());
      if (name == m_toolName)
        result->m_toolPath = path.generic_string();
      else if (name == m_toolSignatureName)
        continue;  // checked beside the tool when it is installed, not a patch file
      else if (name == m_versionFileName)
        entry.m_gameVersionFile = path.generic_string();
      else
        entry.m_patchFiles.push_back(path.generic_string());
    }
    result->m_patches.push_back(std::move(entry));
  }
  return result;
}

void PatchesDownloadFunctor::OnDownloadComplete()
{
  // Only now: a finished torrent's last pieces may still wait in the disk cache, which saving the resume
  // data flushed, and a file the library has not written yet does not exist.
  m_result = ListDownloadedFiles();
  for (const std::string& skipped : m_skippedFiles) {
    std::error_code ignored;
    fs::remove(GetFolder() / skipped, ignored);
  }
  m_torrents.clear();
  GetView()->OnComplete();
}

}  // namespace PatchesDownload
