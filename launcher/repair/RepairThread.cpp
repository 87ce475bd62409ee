#include "launcher/repair/RepairThread.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/repair/RepairFile.h"
#include "launcher/repair/RepairList.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace Repair {
namespace fs = std::filesystem;
namespace {

// Between two attempts: a file held for a moment by another program is often free again soon after.
constexpr std::chrono::milliseconds kAttemptPause(10);

}  // namespace

RepairThread::RepairThread(Settings settings, Strong<Game::ICRCChecker> checker, std::shared_ptr<IRepairer> repairer)
    : m_settings(std::move(settings)), m_checker(std::move(checker)),
      m_repairer(std::move(repairer))
{
}

void RepairThread::RequestStop()
{
  m_stop = true;
}

void RepairThread::Run()
{
  std::vector<Game::RipFile> files;
  for (const Item& item : m_settings.m_items)
    files.push_back(item.m_file);
  const size_t count = files.size();
  // A repair killed while it copied leaves temporary files beside the destinations it did not replace yet.
  std::vector<fs::path> destinations;
  for (const Game::RipFile& file : files)
    if (std::optional<fs::path> destination = PathInside(m_settings.m_gameRoot, file.m_path))
      destinations.push_back(std::move(*destination));
  RemoveStaleTemporaries(destinations);
  int32_t failure = 0;
  for (size_t i = 0; i < count && failure == 0 && !m_stop; ++i) {
    failure = RepairItem(m_settings.m_items[i]);
    if (failure == 0)
      files[i].m_code = 0;
    m_repairer->ReportProgress(uint32_t(i * 100 / count));
  }
  // A release while the work runs ends the process's interest in it: the package stays for another time.
  if (m_stop)
    return;
  // The renames reach the disk with one sync of each folder rather than one per file, before the package
  // goes.
  std::map<fs::path, fs::path> fileInFolder;
  for (const fs::path& destination : destinations)
    fileInFolder.emplace(destination.parent_path(), destination);
  for (const auto& [folder, file] : fileInFolder)
    IO::SyncFolderOf(file.string());
  std::error_code ignored;
  for (const fs::path& leftover : m_settings.m_leftovers)
    fs::remove_all(leftover, ignored);
  if (failure != 0) {
    m_repairer->ReportFailure(failure, std::move(files));
    return;
  }
  for (const fs::path& path : m_settings.m_successDeletions)
    fs::remove(path, ignored);
  m_repairer->ReportSuccess(std::move(files));
}

int32_t RepairThread::RepairItem(const Item& item)
{
  const Game::RipFile& file = item.m_file;
  std::optional<fs::path> destination = PathInside(m_settings.m_gameRoot, file.m_path);
  std::optional<fs::path> source = PathInside(m_settings.m_packageFolder, file.m_path);
  if (!destination || !source) {
    KR_REPORT("Refused repair entry \"%s\"", file.m_path.c_str());
    return kBadPackageFile;
  }
  std::error_code ignored;
  ClearReadOnly(*destination);
  fs::create_directories(destination->parent_path(), ignored);

  if (file.m_size == 0) {
    std::string why;
    while (!ReplaceWithEmpty(*destination, why)) {
      KR_REPORT("Can't empty %s: %s", destination->c_str(), why.c_str());
      if (m_stop || !m_repairer->AskLockedFile(source->string(), destination->string()))
        return kAborted;
    }
    return 0;
  }

  // The package comes from the network: only a file that matches the installation's signed record may
  // replace the damaged one.
  const std::string sourceFolder = (m_settings.m_packageFolder / item.m_folderName).string();
  if (!item.m_record || m_checker->CheckFile(sourceFolder.ends_with('/') ? sourceFolder : sourceFolder + "/",
                                             *item.m_record) != Game::CheckOk) {
    KR_REPORT("Package file %s is missing or does not match its record", source->c_str());
    return kBadPackageFile;
  }
  return InstallWithRetries(*source, *destination, file.m_size);
}

int32_t RepairThread::InstallWithRetries(const fs::path& source, const fs::path& destination, uint32_t size)
{
  for (;;) {
    std::string why;
    for (int attempt = 0; attempt < kAttempts && !m_stop; ++attempt) {
      ClearReadOnly(source);
      if (ReplaceWith(source, destination, why))
        return 0;
      std::this_thread::sleep_for(kAttemptPause);
    }
    if (m_stop)
      return kAborted;
    KR_REPORT("Can't replace %s: %s", destination.c_str(), why.c_str());
    std::error_code error;
    const fs::path folder = fs::absolute(destination.parent_path(), error);
    if (error || !TorrentsBased::DiskSpaceChecker(folder).IsEnough(2.0 * double(size)))
      return kNoSpace;
    if (!m_repairer->AskLockedFile(source.string(), destination.string()))
      return kAborted;
  }
}

}  // namespace Repair
