#include "launcher/selfupdate/LauncherInstaller.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/app/PathJoin.h"
#include "launcher/selfupdate/KeepingRemoval.h"
#include "launcher/selfupdate/LauncherCopyCheck.h"
#include "platform/FilesInUse.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace SelfUpdate {
namespace fs = std::filesystem;
namespace {

struct CopiedFile {
  fs::path m_source;
  std::string m_target;
};

InstallOutcome Fail(std::string reason)
{
  KR_REPORT("Launcher not installed: %s", reason.c_str());
  InstallOutcome outcome;
  outcome.m_kind = InstallOutcome::Failed;
  outcome.m_reason = std::move(reason);
  return outcome;
}

InstallOutcome Locked(std::vector<std::string> files)
{
  for (const std::string& file : files)
    KR_REPORT("Launcher not installed: %s is in use", file.c_str());
  InstallOutcome outcome;
  outcome.m_kind = InstallOutcome::FilesLocked;
  outcome.m_lockedFiles = std::move(files);
  return outcome;
}

// Every file of the copy with its target, in the order of the targets; version files last.
std::vector<CopiedFile> PlanCopies(const fs::path& copyFolder, const std::string& root)
{
  std::vector<CopiedFile> files;
  std::vector<CopiedFile> versionFiles;
  std::error_code error;
  for (fs::recursive_directory_iterator entries(copyFolder, error);
       !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    if (!entries->is_regular_file(error))
      continue;
    const fs::path relative = entries->path().lexically_relative(copyFolder);
    const std::string name = relative.filename().string();
    if (relative.has_parent_path() || name.find(kVersionFileName) == std::string::npos)
      files.push_back({entries->path(), JoinPath(root, "bin/" + relative.generic_string())});
    else
      versionFiles.push_back({entries->path(), JoinPath(root, "Profiles/" + name)});
  }
  const auto byTarget = [](const CopiedFile& a, const CopiedFile& b) { return a.m_target < b.m_target; };
  std::sort(files.begin(), files.end(), byTarget);
  std::sort(versionFiles.begin(), versionFiles.end(), byTarget);
  files.insert(files.end(), versionFiles.begin(), versionFiles.end());
  return files;
}

std::vector<std::string> TargetsInUse(const std::vector<std::string>& targets)
{
  std::vector<fs::path> paths(targets.begin(), targets.end());
  std::vector<std::string> inUse;
  for (const fs::path& path : Platform::FilesInUse(paths))
    inUse.push_back(path.generic_string());
  return inUse;
}

std::vector<std::string> FilesUnder(const std::string& root)
{
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator entries(root, error);
       !error && entries != fs::recursive_directory_iterator(); entries.increment(error))
    if (entries->is_regular_file(error))
      files.push_back(entries->path().generic_string());
  return files;
}

// Writes `source` beside `target` and renames it over the target, with the source's permission bits (the
// launcher must stay executable).
bool CopyAtomically(const fs::path& source, const std::string& target)
{
  std::error_code error;
  fs::create_directories(fs::path(target).parent_path(), error);
  std::ifstream input(source, std::ios::binary);
  if (!input)
    return false;
  IO::AtomicFileWriter writer(target);
  if (!writer.IsOpen())
    return false;
  const fs::perms mode = fs::status(source, error).permissions();
  if (error || !writer.SetMode(unsigned(mode & fs::perms::mask)))
    return false;
  std::vector<char> buffer(65536);
  while (input) {
    input.read(buffer.data(), std::streamsize(buffer.size()));
    if (!writer.Write(std::string_view(buffer.data(), size_t(input.gcount()))))
      return false;
  }
  return !input.bad() && writer.Commit();
}

InstallOutcome EmptyInstallation(const InstallRequest& request)
{
  std::vector<std::string> inUse = TargetsInUse(FilesUnder(request.m_root));
  if (!inUse.empty())
    return Locked(std::move(inUse));
  if (!RemoveKeeping(request.m_root, request.m_runningFolder))
    return Fail("the installation could not be emptied");
  std::error_code error;
  for (const char* folder : {"", "bin", "Profiles"}) {
    fs::create_directories(JoinPath(request.m_root, folder), error);
    if (error)
      return Fail("can't create " + JoinPath(request.m_root, folder) + ": " + error.message());
  }
  return {InstallOutcome::Installed, {}, {}};
}

}  // namespace

InstallOutcome InstallLauncherCopy(const InstallRequest& request)
{
  CopyCheck check = CheckLauncherCopy(request.m_copyFolder);
  if (!check)
    return Fail(check.m_reason);
  if (request.m_reinstall) {
    InstallOutcome emptied = EmptyInstallation(request);
    if (emptied.m_kind != InstallOutcome::Installed)
      return emptied;
  }

  const std::vector<CopiedFile> copies = PlanCopies(request.m_copyFolder, request.m_root);
  std::vector<std::string> targets;
  for (const CopiedFile& copy : copies)
    targets.push_back(copy.m_target);
  std::vector<std::string> inUse = TargetsInUse(targets);
  if (!inUse.empty())
    return Locked(std::move(inUse));

  for (const CopiedFile& copy : copies)
    if (!CopyAtomically(copy.m_source, copy.m_target))
      return Fail("can't install " + copy.m_target);
  return {InstallOutcome::Installed, {}, {}};
}

}  // namespace SelfUpdate
