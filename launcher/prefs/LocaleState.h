#pragma once
// The language's state (slot 2 of MainState): created by the page's load request (code 10) and replaced
// on each repetition; saves the language the page chose (code 100).
//
// Main thread only.

#include "launcher/prefs/LocaleFunctor.h"
#include "launcher/states/LeafState.h"

class IMainWindow;

class LocaleState : public LeafState<ILocaleFunctor> {
public:
  using LeafState::LeafState;

  // The state with its view on `window`.
  static Strong<LocaleState> Create(IMainWindow* window);

  // Reports the saved language.
  bool Load();

  // 100: saves the language code given as the parameter.
  bool OnCommand(int32_t code, const std::string& param) override;
};
