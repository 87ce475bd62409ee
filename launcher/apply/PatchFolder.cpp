#include "launcher/apply/PatchFolder.h"

#include "basic/Report.h"
#include "launcher/app/SignedProgram.h"
#include "platform/Process.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <fnmatch.h>
#include <system_error>
#include <vector>

namespace PatchesApply {

namespace fs = std::filesystem;

namespace {

constexpr char kPatchPattern[] = "*.patch";
constexpr char kVersionFileName[] = "game.version";
constexpr size_t kNamePieces = 5;

std::vector<std::string> Split(const std::string& text, char separator)
{
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// The names of the entries of `folder` that are (or are not) folders and match `pattern`, in name order: the
// system the names come from lists a folder sorted, and a chain must not depend on the file system's order.
std::vector<std::string> ListMatching(const fs::path& folder, const std::string& pattern, bool folders)
{
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    if (it->is_directory(typeError) != folders)
      continue;
    const std::string name = it->path().filename().string();
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

fs::path PatchFolder::ToolPath() const
{
  return m_folder / Resources::LoadString(StringId::PatchTool);
}

PatchFolder ReadPatchFolder(const fs::path& folder, bool askSyncNumber)
{
  PatchFolder patch;
  patch.m_folder = folder;
  for (const std::string& name : ListMatching(folder, kPatchPattern, false)) {
    patch.m_entry.m_patchFiles.push_back((folder / name).string());
    const std::vector<std::string> pieces = Split(name, '_');
    if (pieces.size() < kNamePieces)
      continue;
    patch.m_named = true;
    patch.m_startVersion = pieces[2];
    patch.m_targetVersion = pieces[3];
    patch.m_nextFolderPattern = pieces[0] + "_" + pieces[1] + "_" + pieces[3] + "_*_.patch";
  }
  patch.m_entry.m_gameVersionFile = (folder / kVersionFileName).string();
  patch.m_entry.m_version = patch.m_targetVersion;
  std::error_code error;
  patch.m_hasVersionFile = fs::is_regular_file(folder / kVersionFileName, error);
  if (askSyncNumber && patch.m_named && patch.m_hasVersionFile)
    patch.m_syncNumber = PatchToolSyncNumber(patch.ToolPath().string());
  return patch;
}

std::optional<int> PatchToolSyncNumber(const std::string& toolPath)
{
  // Nothing unverified is run, not even to ask its version.
  const SignedProgramCheck check = CheckSignedProgram(toolPath);
  if (!check.m_valid) {
    KR_REPORT("Patch tool refused: %s", check.m_reason.c_str());
    return std::nullopt;
  }
  Platform::ProgramOutcome run = Platform::RunProgram(toolPath, {"-version"});
  if (!run.m_exitCode)
    KR_REPORT("Can't ask %s for its version: %s", toolPath.c_str(), run.m_error.c_str());
  return run.m_exitCode;
}

std::optional<fs::path> FindFolderMatching(const fs::path& parent, const std::string& pattern)
{
  const std::vector<std::string> names = ListMatching(parent, pattern, true);
  if (names.empty())
    return std::nullopt;
  return parent / names.front();
}

}  // namespace PatchesApply
