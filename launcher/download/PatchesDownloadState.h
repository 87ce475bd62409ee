#pragma once
// The patch download's state (id 234): VersionUpdateState's child from command 300 until the apply command
// takes the result or another command replaces it.
//
// Main thread only.

#include "launcher/download/PatchesDownloadFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"

class AppParams;
class IMainWindow;

namespace PatchesDownload {

class PatchesDownloadState final : public LeafState<PatchesDownloadFunctor> {
public:
  explicit PatchesDownloadState(Strong<PatchesDownloadFunctor> functor)
      : LeafState(std::move(functor), StateId::PatchesDownload)
  {
  }

  // The download of `patches` into the patch folder of `params`, its view on `window`; none when the list
  // is missing or the torrent session cannot be made.
  static Strong<PatchesDownloadState> Create(IMainWindow* window, const AppParams& params, Strong<PatchInfos> patches);

  // Removes the folder "Full/" of the patch folder (a full download of earlier days), then starts the job.
  bool Start(bool full);
  // Empty until the download has completed.
  const Strong<CumulativePatch>& GetResult() const { return GetFunctor()->GetResult(); }
};

}  // namespace PatchesDownload
