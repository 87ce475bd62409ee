#pragma once
// The application of a CumulativePatch (codes 3000 and 3001): the launcher does not rewrite game files
// itself. It installs the patch set's tool as "DudeVuvodud.exe" in its own folder (with the tool's
// signature, checked before anything is written), writes the list of patches as "patching.cmd" in the patch
// folder, and ends the main window so that the tool is started after it with that file (the hand-off).
// A progressive installation that is not getting the full version leaves the "_1" patch files out.
// Any failure is "Launcher.OnAccessRightsError" with the reason logged; a refused tool changes nothing.
//
// Main thread only.

#include "documents/MultiPatch.h"
#include "launcher/apply/PatchesApplyView.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/LeafState.h"

#include <cstdint>
#include <string>

class AppParams;

namespace PatchesApply {

class PatchesApplyFunctor final : public AbstractFunctor::IAbstractFunctor {
public:
  PatchesApplyFunctor(Strong<PatchesApplyView> view, Strong<AppParams> params, Strong<CumulativePatch> patches);

  // Applies at once (there is no periodic work): true after the hand-off, false after the error event.
  bool Start() override;
  bool Tick(uint64_t) override { return true; }

  // The command file: the patch folder + "patching.cmd".
  std::string CommandFile() const;
  // The tool as installed: the launcher folder + "DudeVuvodud.exe".
  std::string InstalledTool() const;

private:
  // Empty on success, else why nothing was handed off.
  std::string Apply();

  Strong<PatchesApplyView> m_view;
  Strong<AppParams> m_params;
  Strong<CumulativePatch> m_patches;
};

// The "_1" patch files removed from every entry (PatchesDownload::IsSkippedPatchFile).
void LeaveOutSkippedPatchFiles(MultiPatch& description);

using PatchesApplyState = LeafState<PatchesApplyFunctor>;

}  // namespace PatchesApply
