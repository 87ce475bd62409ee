// The repair package of a release: the full tree of the version with its signed version file, its
// torrent, and the server's copy of the version file. Later releases make their patches from this tree.
#include "io/AtomicFile.h"
#include "patch/PatchNames.h"
#include "tools/krtool/PatchPublishing.h"
#include "tools/krtool/Release.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace KrTool {

bool PublishRepairPackage(ReleaseContext& context, std::string& error)
{
  const fs::path tree = context.TreeOf(context.m_version);
  // A copy beside the final name, renamed when whole: a later release never diffs against half a tree.
  const fs::path partial = tree.string() + ".partial";
  std::error_code code;
  fs::remove_all(partial, code);
  fs::remove_all(tree, code);
  fs::create_directories(partial.parent_path(), code);
  fs::copy(context.m_newRoot, partial, fs::copy_options::recursive, code);
  if (code) {
    error = "cannot copy " + context.m_newRoot + " to " + partial.string() + ": " + code.message();
    return false;
  }
  const fs::path versionFile = partial / Patch::kVersionFileName;
  fs::create_directories(versionFile.parent_path(), code);
  if (!WriteSignedVersionFile(partial.string(), context.m_version, *context.m_key, versionFile.string(), error))
    return false;
  fs::rename(partial, tree, code);
  if (code) {
    error = "cannot rename " + partial.string() + ": " + code.message();
    return false;
  }
  fs::copy_file(tree / Patch::kVersionFileName, context.m_serverDir / kVersionFileName,
                fs::copy_options::overwrite_existing, code);
  if (code) {
    error = "cannot copy the version file to the server tree: " + code.message();
    return false;
  }
  const std::string torrent = context.MakeTorrent(tree, "repair_" + context.m_version, error);
  if (torrent.empty())
    return false;
  context.m_history.m_ripTorrentFile = torrent;
  context.m_history.m_versionFile = kVersionFileName;
  std::printf("repair package %s, torrent %s\n", tree.string().c_str(), torrent.c_str());
  return true;
}

}  // namespace KrTool
