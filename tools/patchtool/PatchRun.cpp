#include "tools/patchtool/PatchRun.h"

#include "documents/MultiPatch.h"
#include "io/Logs.h"
#include "nstl/StrProc.h"
#include "patch/Journal.h"
#include "patch/PatchFormat.h"
#include "patch/PatchNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace PatchTool {
namespace {

void Log(const std::string& text)
{
  if (std::wostream* log = OpenLog(L"patching.log"))
    *log << StrProc::AnsiToWide(text) << std::endl;
}

// A relative path of the command file, taken from bin/.
std::string FromBin(const std::string& gameRoot, const std::string& path)
{
  if (path.empty() || fs::path(path).is_absolute())
    return path;
  return Patch::UnderRoot(gameRoot, "bin/" + path);
}

bool IsPatchFile(const std::string& path)
{
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == Patch::kPatchExtension;
}

RunResult Failed(RunResult result, const std::string& gameRoot, std::string error)
{
  result.m_ok = false;
  result.m_error = std::move(error);
  result.m_commitUnfinished = Patch::HasUnfinishedCommit(gameRoot);
  Log("failed: " + result.m_error);
  return result;
}

}  // namespace

RunResult RunCommandFile(const std::string& gameRoot, const std::string& commandFile, IToolProgress& progress)
{
  RunResult result;
  Log("patch run over " + commandFile + " in " + gameRoot);
  std::string finished, error;
  if (!Patch::RecoverInterruptedApplication(gameRoot, finished, error))
    return Failed(result, gameRoot, "an interrupted update could not be finished: " + error);
  if (!finished.empty()) {
    Log("finished the interrupted update to version " + finished);
    result.m_version = finished;
    progress.OnVersionReached(finished);
  }

  std::error_code code;
  Strong<MultiPatch> patches;
  if (fs::exists(commandFile, code))
    patches = MultiPatch::ReadFile(commandFile);
  if (!patches) {
    // After finishing an interrupted update there may be nothing else to do.
    if (!finished.empty()) {
      result.m_ok = true;
      return result;
    }
    return Failed(result, gameRoot, "the command file " + commandFile + " is missing or holds no patch");
  }

  const size_t count = patches->m_patches.size();
  for (size_t i = 0; i < count; ++i) {
    const MultiPatch::Entry& entry = patches->m_patches[i];
    progress.OnEntry(i, count, entry.m_version);
    Patch::PatchEntry applied{FromBin(gameRoot, entry.m_gameVersionFile), {}};
    for (const std::string& file : entry.m_patchFiles) {
      // A downloaded patch folder also holds the tool's signature, which the launcher lists with the rest.
      if (!IsPatchFile(file)) {
        Log("not a patch file, passed over: " + file);
        continue;
      }
      applied.m_patchFiles.push_back(FromBin(gameRoot, file));
    }
    Log("entry " + std::to_string(i + 1) + " of " + std::to_string(count) + ": version file " +
        applied.m_versionFile + ", " + std::to_string(applied.m_patchFiles.size()) + " patch file(s)");
    const Patch::ApplyResult applyResult = Patch::ApplyPatchEntry(gameRoot, applied, &progress);
    if (!applyResult.m_version.empty())
      result.m_version = applyResult.m_version;
    if (!applyResult.Ok())
      return Failed(result, gameRoot, applyResult.m_error);
    Log(applyResult.m_outcome == Patch::ApplyResult::AlreadyApplied
            ? "the installation already has version " + applyResult.m_version
            : "applied: the installation has version " + applyResult.m_version);
    progress.OnVersionReached(applyResult.m_version);
  }
  result.m_ok = true;
  return result;
}

}  // namespace PatchTool
