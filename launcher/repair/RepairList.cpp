#include "launcher/repair/RepairList.h"

#include "launcher/download/PatchTorrentFiles.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace Repair {
namespace {

std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::vector<std::string> WantedFiles(const std::vector<Game::RipFile>& files)
{
  std::vector<std::string> wanted;
  for (const Game::RipFile& file : files)
    if (file.m_size != 0)
      wanted.push_back(file.m_path);
  return wanted;
}

std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder, std::string_view relative)
{
  // The torrent-file rule of the patch download is the same rule: a relative name that stays inside.
  return PatchesDownload::TorrentFilePath(folder, relative);
}

std::vector<std::string> LauncherInstallPaths(const std::vector<BitTorrent::TorrentFileEntry>& launcherFiles)
{
  std::vector<std::string> paths;
  for (const BitTorrent::TorrentFileEntry& file : launcherFiles) {
    const size_t slash = file.path.find('/');
    const std::string inFolder = slash == std::string::npos ? file.path : file.path.substr(slash + 1);
    const bool versionFile = std::filesystem::path(inFolder).filename().string().find("game.version") != std::string::npos;
    paths.push_back((versionFile ? "Profiles/" : "bin/") + inFolder);
  }
  return paths;
}

std::optional<std::string> FindLauncherFile(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& launcherPaths)
{
  std::unordered_set<std::string> launcher;
  for (const std::string& path : launcherPaths)
    launcher.insert(Lower(path));
  for (const std::string& path : wanted)
    if (launcher.contains(Lower(path)))
      return path;
  return std::nullopt;
}

}  // namespace Repair
