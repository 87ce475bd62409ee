// The patches of a release: one patch folder from each version already published (or only the previous
// one) to the new version, its torrent, and the new version's place in the patch history with the patch
// sizes as route weights.
#include "net/VersionCompare.h"
#include "patch/PatchFormat.h"
#include "patch/PatchNames.h"
#include "tools/krtool/PatchPublishing.h"
#include "tools/krtool/Release.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace fs = std::filesystem;

namespace KrTool {

bool PublishPatches(ReleaseContext& context, std::string& error)
{
  std::vector<PatchesTree::VersionItem>& versions = context.m_history.m_versions;
  for (size_t i = 0; i < versions.size(); ++i) {
    PatchesTree::VersionItem& from = versions[i];
    if (!context.m_patchFromEveryVersion && i + 1 != versions.size())
      continue;
    std::error_code code;
    if (!fs::is_directory(context.TreeOf(from.m_versionNumber), code)) {
      std::fprintf(stderr, "krtool: warning: no tree of %s in the server tree; no patch from it\n",
                   from.m_versionNumber.c_str());
      continue;
    }
    PatchFolderRequest request;
    request.m_oldRoot = context.TreeOf(from.m_versionNumber).string();
    request.m_newRoot = context.TreeOf(context.m_version).string();
    request.m_from = from.m_versionNumber;
    request.m_to = context.m_version;
    request.m_prefix = context.m_prefix;
    request.m_tool = context.m_tool;
    request.m_key = context.m_key.Get();
    request.m_signedVersionFile = (context.TreeOf(context.m_version) / Patch::kVersionFileName).string();
    request.m_options.m_level = context.m_level;
    const std::string folderName = PatchFolderName(context.m_prefix, request.m_from, request.m_to);
    const fs::path folder = context.m_serverDir / "patches" / folderName;
    request.m_outDir = folder.string();
    fs::remove_all(folder, code);
    Patch::MakeSummary summary;
    if (!MakePatchFolder(request, summary, error))
      return false;
    const std::string torrent =
        context.MakeTorrent(folder, context.m_prefix + "_" + request.m_from + "_" + request.m_to, error);
    if (torrent.empty())
      return false;

    PatchesTree::UpdateItem update;
    update.m_dudeVuvodudID = Patch::kToolSyncNumber;
    update.m_weight = int32_t(std::min<uint64_t>(summary.m_patchSize, INT32_MAX));
    update.m_patchedTo = context.m_version;
    update.m_torrentFile = torrent;
    // A release made again replaces its earlier patch.
    std::erase_if(from.m_updates, [&](const auto& item) { return item.m_patchedTo == context.m_version; });
    from.m_updates.push_back(update);
    std::printf("patch %s -> %s: %llu bytes (%u deltas, %u whole files, %u deletions), torrent %s\n",
                request.m_from.c_str(), request.m_to.c_str(), static_cast<unsigned long long>(summary.m_patchSize),
                summary.m_deltas, summary.m_wholeFiles, summary.m_deletions, torrent.c_str());
  }
  PatchesTree::VersionItem newest;
  newest.m_versionNumber = context.m_version;
  versions.push_back(newest);
  return true;
}

}  // namespace KrTool
