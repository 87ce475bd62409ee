#pragma once
// The flow of an update in MainState's slot 3 (made for command 80): it owns the commands of an update and
// runs one of them at a time as its child. Each command replaces the child: the old one is released first,
// then the new view, functor and state are made, and the functor's start result is the command's result.
//   80  the initial check (InitialCheckState)
//   45  the attribute check (CheckAttributesState); "true" selects the full walk
//   30  the patch request (PatchesRequestState), also remembered for the download after the child changed
//   500 the full-version check (CheckFullVersionState); clears the minimum-check flag first
//   300 the patch download (PatchesDownloadState) of the last patch request's list
//   3000 the application of the finished download's patches (PatchesApplyState): the hand-off to the tool
//   3001 the manual application: the user chooses a patch chain on disk, confirms, and it is applied as 3000;
//        the argument containing "isfullupdate" marks it as making the full version
//
// Main thread only.

#include "documents/MultiPatch.h"
#include "launcher/states/SingleState.h"
#include "launcher/update/PatchesRequestState.h"

class AppParams;
class IMainWindow;

class VersionUpdateState final : public SingleState {
public:
  VersionUpdateState(IMainWindow* window, Strong<AppParams> params);

  // Offers the code to the child first, then handles its own codes.
  bool OnCommand(int32_t code, const std::string& param) override;

  // The last patch request (command 30), kept after the child changed; empty before one was made.
  const Strong<PatchesRequestState>& GetPatchesRequest() const { return m_patchesRequest; }

private:
  bool StartInitialCheck();
  bool StartCheckAttributes(const std::string& param);
  bool StartPatchesRequest();
  bool StartCheckFullVersion();
  bool StartPatchesDownload();
  bool StartPatchesApply();
  bool StartManualApply(const std::string& param);
  // The apply job of `patches` as the child.
  bool Apply(Strong<CumulativePatch> patches);

  IMainWindow* m_window;
  Strong<AppParams> m_params;
  Strong<PatchesRequestState> m_patchesRequest;
};
