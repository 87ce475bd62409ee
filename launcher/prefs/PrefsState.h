#pragma once
// The settings tab's state (slot 1 of MainState): created by the page's load request (code 20) and
// replaced on each repetition; handles reset (201), apply (202) and the background full download (5000).
//
// Main thread only.

#include "launcher/prefs/PrefsFunctor.h"
#include "launcher/states/LeafState.h"

class IMainWindow;

class PrefsState : public LeafState<IPrefsFunctor> {
public:
  using LeafState::LeafState;

  // The state with its view on `window` and the screen's display modes.
  static Strong<PrefsState> Create(IMainWindow* window);

  // Loads and reports the settings; `progressive` is the load command's parameter as boolean text.
  bool Load(const std::string& progressive);

  // 201 resets, 202 applies the page's record (a text of fewer than eleven fields is refused: false),
  // 5000 sets the background full download ("1" exactly means on).
  bool OnCommand(int32_t code, const std::string& param) override;
};
