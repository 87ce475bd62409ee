#include "launcher/apply/ManualPatchChooser.h"

#include "launcher/apply/PatchFolder.h"
#include "launcher/states/IUserDialogs.h"
#include "net/VersionCompare.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace PatchesApply {

namespace fs = std::filesystem;

ManualPatchChooser::ManualPatchChooser(IUserDialogs& dialogs, std::string installedVersion,
                                       std::string announcedVersion)
    : m_dialogs(dialogs),
      m_installedVersion(std::move(installedVersion)),
      m_announcedVersion(std::move(announcedVersion)),
      m_caption(Resources::LoadString(StringId::ProductName))
{
}

bool ManualPatchChooser::IsAboveAnnounced(const std::string& version) const
{
  // Nothing announced lies below every version.
  return m_announcedVersion.empty() || CompareVersions(version, m_announcedVersion) > 0;
}

std::string ManualPatchChooser::Refusal(const PatchFolder& folder) const
{
  if (folder.m_named && IsAboveAnnounced(folder.m_targetVersion))
    return Resources::LoadString(StringId::MessagePatchNotAnnounced);
  if (!folder.IsComplete())
    return Resources::LoadString(StringId::MessagePatchFilesMissing);
  if (folder.m_startVersion != m_installedVersion)
    return Resources::LoadMessage(StringId::MessagePatchForOtherVersion, {folder.m_startVersion, m_installedVersion});
  return {};
}

Strong<CumulativePatch> ManualPatchChooser::Choose()
{
  const std::string tool = Resources::LoadString(StringId::PatchTool);
  const std::string title = Resources::LoadMessage(StringId::ManualApplyTitle, {m_installedVersion});
  const std::string filter = Resources::LoadString(StringId::ManualApplyFilter) + " (" + tool + ")";
  for (;;) {
    std::optional<std::string> chosen = m_dialogs.ChooseFile(title, filter, tool);
    if (!chosen)
      return nullptr;
    // Checking the version first spares running the tool of a patch that is refused anyway.
    PatchFolder first = ReadPatchFolder(fs::path(*chosen).parent_path(), false);
    if (!(first.m_named && IsAboveAnnounced(first.m_targetVersion)))
      first = ReadPatchFolder(first.m_folder);
    const std::string refusal = Refusal(first);
    if (!refusal.empty()) {
      m_dialogs.ShowMessage(m_caption, refusal);
      continue;
    }
    auto patches = MakeStrong<CumulativePatch>();
    patches->m_toolPath = first.ToolPath().string();
    patches->m_patches.push_back(first.m_entry);
    AppendChain(first, *patches);
    return patches;
  }
}

void ManualPatchChooser::AppendChain(const PatchFolder& first, CumulativePatch& patches) const
{
  std::vector<std::string> visited{first.m_startVersion};
  const fs::path parent = first.m_folder.parent_path();
  std::string pattern = first.m_nextFolderPattern;
  for (;;) {
    std::optional<fs::path> next = FindFolderMatching(parent, pattern);
    if (!next)
      return;
    const PatchFolder patch = ReadPatchFolder(*next);
    if (!patch.IsComplete() || IsAboveAnnounced(patch.m_targetVersion) || patch.m_syncNumber != first.m_syncNumber ||
        std::find(visited.begin(), visited.end(), patch.m_targetVersion) != visited.end())
      return;
    visited.push_back(patch.m_startVersion);
    patches.m_patches.push_back(patch.m_entry);
    pattern = patch.m_nextFolderPattern;
  }
}

bool ManualPatchChooser::Confirm(const CumulativePatch& patches)
{
  const std::string target = patches.m_patches.empty() ? std::string() : patches.m_patches.back().m_version;
  return m_dialogs.AskYesNo(m_caption, Resources::LoadMessage(StringId::AskInstallPatches, {target}));
}

}  // namespace PatchesApply
