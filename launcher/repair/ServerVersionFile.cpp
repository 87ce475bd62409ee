/*
 * Puts the server's bytes through a trial load from a scratch file before they may be written over
 * the installed version file.
 */
#include "launcher/repair/ServerVersionFile.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/repair/RepairFile.h"

#include <filesystem>
#include <system_error>

namespace Repair {
namespace {

constexpr char kScratchName[] = "server-game.version";

}  // namespace

Strong<Game::IGameVersion> LoadServerVersion(std::string_view bytes, const std::string& scratchFolder)
{
  // The name is appended by plain concatenation, so "tmp" needs its slash to give
  // "tmp/server-game.version". An empty folder stays empty; a slash there would point at the file
  // system's root.
  std::string root = scratchFolder;
  if (!root.empty() && root.back() != '/')
    root += '/';
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  RemoveStaleTemporaries({root + kScratchName});
  if (!IO::ReplaceFileAtomically(root + kScratchName, bytes)) {
    KR_REPORT("Can't write %s%s", root.c_str(), kScratchName);
    return nullptr;
  }
  Strong<Game::IGameVersion> version = Game::LoadGameVersion(Game::GameVersionFormat, root, kScratchName, 0);
  // Reached after a failed load too, so the scratch file is removed either way.
  std::filesystem::remove(root + kScratchName, ignored);
  return version;
}

VersionFileRestore RestoreVersionFile(std::string_view bytes, const std::string& target,
                                      const std::string& scratchFolder)
{
  // The loaded object serves only as the test; the target receives the original bytes unchanged.
  if (!LoadServerVersion(bytes, scratchFolder))
    return VersionFileRestore::kInvalid;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
  RemoveStaleTemporaries({target});
  return IO::ReplaceFileAtomically(target, bytes) ? VersionFileRestore::kRestored : VersionFileRestore::kCannotWrite;
}

}  // namespace Repair
