#pragma once
// The repair request's state (id 456): VersionRepairState's child from command 60 or 6 until the download
// (600) takes the answer or another command replaces it.
//
// Main thread only.

#include "launcher/repair/RipRequestFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"

class IMainWindow;

class RipRequestState final : public LeafState<RipRequestFunctor> {
public:
  explicit RipRequestState(Strong<RipRequestFunctor> functor) : LeafState(std::move(functor), StateId::RipRequest) {}

  // The request to the server of `params` with its view on `window`; none when no launcher settings file
  // names a server.
  static Strong<RipRequestState> Create(IMainWindow* window, Strong<AppParams> params, bool restoreVersionFile);

  bool Start() { return GetFunctor()->Start(); }
  const Strong<RipPatchInfo>& GetRipInfo() const { return GetFunctor()->GetRipInfo(); }
};
