#pragma once
// The repair request's page events (the "Repair" group) and its timer.
//
// Main thread only.

#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"  // IView returns Strong<Timer> by value

#include <cstdint>

class RipRequestView final : public IView {
public:
  using IView::IView;

  // Key TimerKey::RipRequest.
  Strong<Timer> CreateTimer() override;

  void OnRequest();               // "Repair.OnRequest"
  void OnAnswer();                // "Repair.OnAnswer": the page goes on with the download (600)
  void OnGameVersionRepaired();   // "Repair.OnGameVersionRepaired": the page starts a new full check
  void OnSaveError();             // "Repair.OnSaveError": the version file could not be written
  void OnServerError(int32_t code);  // "Repair.OnServerError" with a transport code
  void OnLogicError(int32_t code);   // "Repair.OnLogicError" with an HTTP or document code
};
