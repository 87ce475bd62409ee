#pragma once
// The patch request's state (id 123): VersionUpdateState's child from command 30, and remembered by it after
// the next command replaced the child, so that the download (command 300) can take the patches.
//
// Main thread only.

#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"
#include "launcher/update/PatchesRequestFunctor.h"

class AppParams;
class IMainWindow;

class PatchesRequestState final : public LeafState<PatchesRequestFunctor> {
public:
  explicit PatchesRequestState(Strong<PatchesRequestFunctor> functor)
      : LeafState(std::move(functor), StateId::PatchesRequest)
  {
  }

  // The request for `params`' installation with its view on `window`; none when the installed game version
  // cannot be loaded or no launcher settings file is named.
  static Strong<PatchesRequestState> Create(IMainWindow* window, AppParams& params);

  bool Start() { return GetFunctor()->Start(); }
  // The patches of the answer; empty until one was received.
  const Strong<PatchInfos>& GetPatches() const { return GetFunctor()->GetPatches(); }
};
