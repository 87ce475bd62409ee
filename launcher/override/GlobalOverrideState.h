#pragma once
// The global override's state (the flow slot of MainState, from code 1010 until the next flow replaces it).
//
// Main thread only.

#include "launcher/override/GlobalOverrideFunctor.h"
#include "launcher/states/LeafState.h"

#include <string>

class AppParams;
class IMainWindow;

namespace GOverride {

class GlobalOverrideState : public LeafState<GlobalOverrideFunctor> {
public:
  using LeafState::LeafState;

  // The state with its view on `window` and a client of the patch server named in `params`.
  static Strong<GlobalOverrideState> Create(IMainWindow* window, const AppParams& params);

  // Fetches and applies the override document ("GlobalCFG.xdb"); false when the fetch cannot start.
  bool Start();
};

}  // namespace GOverride
