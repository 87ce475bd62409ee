#pragma once
// Command 25's state in MainState's flow slot: it keeps the functor (and its view) while the page reads the
// answer.
//
// Main thread only.

#include "launcher/selfupdate/LauncherUpdateFunctor.h"
#include "launcher/states/LeafState.h"

class AppParams;
class IMainWindow;

class LauncherUpdateState final : public LeafState<LauncherUpdateFunctor> {
public:
  using LeafState::LeafState;

  static Strong<LauncherUpdateState> Create(IMainWindow* window, Strong<AppParams> params);

  bool Start() { return GetFunctor()->Start(); }
};
