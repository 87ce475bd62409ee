#include "launcher/apply/PatchesApplyFunctor.h"

#include "basic/Report.h"
#include "io/AtomicFile.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/SignedProgram.h"
#include "launcher/app/PathJoin.h"
#include "launcher/apply/ManualApplyFlags.h"
#include "launcher/download/PatchFileNames.h"
#include "launcher/prefs/DownloadFlags.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <utility>

namespace PatchesApply {

namespace {

constexpr unsigned kToolMode = 0755;
constexpr unsigned kSignatureMode = 0644;

// Replaces `target` with `bytes` so that a crash leaves the old file or the whole new one.
bool InstallFile(const std::string& target, const std::string& bytes, unsigned mode)
{
  IO::AtomicFileWriter writer(target);
  return writer.IsOpen() && writer.Write(bytes) && writer.SetMode(mode) && writer.Commit();
}

}  // namespace

void LeaveOutSkippedPatchFiles(MultiPatch& description)
{
  for (MultiPatch::Entry& entry : description.m_patches)
    std::erase_if(entry.m_patchFiles, [](const std::string& file) { return PatchesDownload::IsSkippedPatchFile(file); });
}

PatchesApplyFunctor::PatchesApplyFunctor(Strong<PatchesApplyView> view, Strong<AppParams> params,
                                         Strong<CumulativePatch> patches)
    : m_view(std::move(view)), m_params(std::move(params)), m_patches(std::move(patches))
{
}

std::string PatchesApplyFunctor::CommandFile() const
{
  return JoinPath(m_params->m_patchesDir, Resources::LoadString(StringId::PatchingCommandFile));
}

std::string PatchesApplyFunctor::InstalledTool() const
{
  return JoinPath(m_params->m_workDir, Resources::LoadString(StringId::PatchTool));
}

bool PatchesApplyFunctor::Start()
{
  const std::string failure = Apply();
  if (!failure.empty()) {
    KR_REPORT("Patches not handed to the patch tool: %s", failure.c_str());
    m_view->OnAccessRightsError();
    return false;
  }
  m_view->Handoff(CommandFile());
  return true;
}

std::string PatchesApplyFunctor::Apply()
{
  if (!m_patches || m_patches->m_toolPath.empty())
    return "the patches hold no patch tool";
  // The bytes installed are the bytes verified, so the tool cannot change between the check and the copy.
  const SignedProgramCheck tool = CheckSignedProgram(m_patches->m_toolPath);
  if (!tool.m_valid)
    return tool.m_reason;
  const std::string installed = InstalledTool();
  if (!InstallFile(installed, tool.m_program, kToolMode) ||
      !InstallFile(SignatureFile(installed), tool.m_signature, kSignatureMode))
    return "cannot install the patch tool as " + installed;

  MultiPatch description = *m_patches;
  if (DownloadFlags::ProgressiveDownload() && !IsFullUpdate(*m_params))
    LeaveOutSkippedPatchFiles(description);
  if (!description.WriteFile(CommandFile()))
    return "cannot write " + CommandFile();
  return {};
}

}  // namespace PatchesApply
