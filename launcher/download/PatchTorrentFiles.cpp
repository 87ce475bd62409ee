#include "launcher/download/PatchTorrentFiles.h"

#include "basic/Report.h"

#include <fstream>
#include <system_error>

namespace PatchesDownload {
namespace fs = std::filesystem;
namespace {

// Writing a torrent file needs this much more free space than its size.
constexpr double kSpaceFactor = 1.3;

bool WriteWholeFile(const fs::path& path, const std::string& bytes)
{
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  file.close();
  return bool(file);
}

}  // namespace

std::optional<fs::path> TorrentFilePath(const fs::path& folder, std::string_view name)
{
  const fs::path relative = fs::path(name).lexically_normal();
  if (name.empty() || relative.has_root_path() || relative.has_root_name() || relative.empty())
    return std::nullopt;
  // After normalising, a name that leaves the folder starts with "..", and a name that is the folder
  // itself is "." or ends in a separator.
  const std::string first = relative.begin()->string();
  if (first == ".." || first == "." || !relative.has_filename())
    return std::nullopt;
  return folder / relative;
}

TorrentFilesResult WriteTorrentFiles(const PatchInfos& patches, const fs::path& folder,
                                     const TorrentsBased::IDiskSpaceChecker& space)
{
  if (patches.m_patches.empty() || folder.empty())
    return TorrentFilesResult::kNoPatches;
  for (const Strong<PatchInfo>& patch : patches.m_patches) {
    if (!space.IsEnough(kSpaceFactor * double(patch->m_torrent.size())))
      return TorrentFilesResult::kNoSpace;
    std::optional<fs::path> path = TorrentFilePath(folder, patch->m_torrentFile);
    if (!path) {
      KR_REPORT("Refused torrent name \"%s\"", patch->m_torrentFile.c_str());
      return TorrentFilesResult::kBadName;
    }
    if (!WriteWholeFile(*path, patch->m_torrent))
      return TorrentFilesResult::kCannotWrite;
  }
  return TorrentFilesResult::kOk;
}

}  // namespace PatchesDownload
