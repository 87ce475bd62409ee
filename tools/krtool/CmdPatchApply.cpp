// krtool patch apply: applies one patch folder with the patch tool's own engine, for publishers to test.
#include "patch/PatchApplier.h"
#include "patch/PatchFormat.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/PatchPublishing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace KrTool {
namespace {

// Gathers the patch files of one folder into a PatchEntry and passes it with the installation root
// to Patch::ApplyPatchEntry. The engine calls back into PrintedProgress, which prints file names
// and the version about to be installed. The returned result decides the exit code and the closing
// message.
class PrintedProgress : public Patch::IApplyProgress {
public:
  void OnFile(const std::string&, const std::string& name, uint64_t, uint64_t) override
  {
    std::printf("  %s\n", name.c_str());
  }
  void OnCommit(const std::string& version) override { std::printf("verified; installing %s\n", version.c_str()); }
};

int RunPatchApply(std::span<char*> args)
{
  if (args.size() != 2)
    return Fail(kUsage, "patch apply needs PATCH_DIR ROOT (see krtool patch apply --help)");
  const fs::path folder = args[0];
  const std::string root = args[1];
  // The entry starts with the path of the folder's version file and an empty patch list, which the
  // loop below fills.
  Patch::PatchEntry entry{(folder / kVersionFileName).string(), {}};
  std::error_code code;
  for (const fs::directory_entry& file : fs::directory_iterator(folder, code)) {
    if (file.is_regular_file() && file.path().extension() == Patch::kPatchExtension)
      entry.m_patchFiles.push_back(file.path().string());
  }
  // A folder that cannot be opened sets the code and gives an empty range, so it ends here with
  // the same message as a folder without patches.
  if (code || entry.m_patchFiles.empty())
    return Fail(kUsage, "no .patch file in " + folder.string());
  // A directory iterator returns names in no fixed order; sorting gives the engine the same order
  // on each run.
  std::sort(entry.m_patchFiles.begin(), entry.m_patchFiles.end());
  PrintedProgress progress;
  const Patch::ApplyResult result = Patch::ApplyPatchEntry(root, entry, &progress);
  if (!result.Ok())
    return Fail(kFailed, result.m_error);
  // Both formats take the root and the version in that order, so one argument list serves either.
  // An installation already at the version counts as success.
  std::printf(result.m_outcome == Patch::ApplyResult::AlreadyApplied ? "%s is already at version %s\n"
                                                                     : "%s is now at version %s\n",
              root.c_str(), result.m_version.c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(patch_apply, "patch apply", "PATCH_DIR ROOT",
               "Applies the patch folder PATCH_DIR (its .patch files and game.version) to the installation at\n"
               "ROOT with the patch tool's engine: an interrupted earlier update is finished first; every file\n"
               "is staged and checked against the signed version file before a journalled commit. Exit 0 when\n"
               "ROOT is at the folder's version, 1 when the patch was refused (ROOT unchanged) or failed.",
               KrTool::RunPatchApply)
