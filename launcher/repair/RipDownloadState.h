#pragma once
// The repair download's state (id 567): VersionRepairState's child from command 600 until the application
// (6000) takes the package or another command replaces it.
//
// Main thread only.

#include "launcher/repair/RipDownloadFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"

class IMainWindow;

namespace RipDownload {

class RipDownloadState final : public LeafState<RipDownloadFunctor> {
public:
  explicit RipDownloadState(Strong<RipDownloadFunctor> functor) : LeafState(std::move(functor), StateId::RipDownload) {}

  // The download of `files` from the package `info` names, with its view on `window`; none when either is
  // missing or the torrent session cannot be made.
  static Strong<RipDownloadState> Create(IMainWindow* window, const AppParams& params, std::vector<Game::RipFile> files,
                                         Strong<RipPatchInfo> info)
  {
    Strong<RipDownloadFunctor> functor =
        RipDownloadFunctor::Create(MakeStrong<RipDownloadView>(window), params, std::move(files), std::move(info));
    return functor ? MakeStrong<RipDownloadState>(functor) : nullptr;
  }

  bool Start() { return GetFunctor()->Start(); }
  const Strong<Repair::RepairPackage>& GetPackage() const { return GetFunctor()->GetPackage(); }
};

}  // namespace RipDownload
