/*
 * Compares a downloaded launcher copy with the version file it carries. That file is loaded first
 * and its folders are indexed by name; then the copy is walked recursively and each file is looked
 * up and checksummed. The first entry that does not fit ends the check with its reason.
 */
#include "launcher/selfupdate/LauncherCopyCheck.h"

#include "gamebase/CRCChecker.h"
#include "gamebase/GameVersion.h"

#include <map>
#include <system_error>

namespace SelfUpdate {
namespace fs = std::filesystem;
namespace {

constexpr char kBinFolder[] = "bin/";

CopyCheck Refuse(std::string reason)
{
  return {false, std::move(reason)};
}

// The name must match exactly, including case; null means the folder has no such record.
const Game::Content* FindRecord(const Game::GameFolder& folder, const std::string& name)
{
  for (const Strong<Game::Content>& record : folder.m_contents)
    if (record->m_name == name)
      return record.Get();
  return nullptr;
}

}  // namespace

CopyCheck CheckLauncherCopy(const fs::path& copyFolder)
{
  const std::string root = copyFolder.generic_string() + "/";
  Strong<Game::IGameVersion> version = Game::LoadGameVersion(Game::GameVersionFormat, root, kVersionFileName, 0);
  if (!version)
    return Refuse("the copy's " + std::string(kVersionFileName) + " is missing or does not verify");
  // The map holds plain pointers into `version`, which must therefore outlive it.
  std::map<std::string, const Game::GameFolder*> folders;
  for (const Strong<Game::GameFolder>& folder : version->GetFolders())
    folders[folder->m_name] = folder.Get();
  Strong<Game::ICRCChecker> checker = Game::CreateCRCChecker(Game::GameVersionFormat, Game::kCheckerBufferSize);

  std::error_code error;
  fs::recursive_directory_iterator entries(copyFolder, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const fs::path relative = entry.path().lexically_relative(copyFolder);
    // The link test is needed on its own, because is_directory and is_regular_file follow links: a
    // link to an ordinary file would pass them.
    if (entry.is_symlink(error) || (!entry.is_directory(error) && !entry.is_regular_file(error)))
      return Refuse(relative.generic_string() + " is not a plain file");
    // Only the version file at the top of the copy is exempt. One at "sub/game.version" has a
    // different relative path and must be listed like other files.
    if (entry.is_directory(error) || relative == kVersionFileName)
      continue;
    const std::string parent = relative.parent_path().generic_string();
    // Builds the folder name as the version file spells it: "Launcher.exe" has no parent and is
    // sought in "bin/", "a/b.dll" in "bin/a/".
    const std::string folderName = kBinFolder + (parent.empty() ? "" : parent + "/");
    auto folder = folders.find(folderName);
    const Game::Content* record =
        folder == folders.end() ? nullptr : FindRecord(*folder->second, relative.filename().string());
    if (!record)
      return Refuse(relative.generic_string() + " is not listed in the copy's version file");
    // The record must ask for the whole file's checksum: size and quick hash alone do not vouch for code.
    if (!(record->m_flags & Game::Content::kFullHash))
      return Refuse(relative.generic_string() + " has no full checksum in the copy's version file");
    const std::string folderPath = (copyFolder / relative.parent_path()).generic_string() + "/";
    if (checker->CheckFile(folderPath, *record) != Game::CheckOk)
      return Refuse(relative.generic_string() + " differs from the copy's version file");
  }
  // A listing error ends the loop just as the last entry does, so without this test a copy that
  // was only partly walked would pass.
  if (error)
    return Refuse("the copy cannot be listed: " + error.message());
  return {true, {}};
}

}  // namespace SelfUpdate
