#pragma once
// The patch request's page events (the "Patching" group) and its timer.
//
// Main thread only.

#include "launcher/states/IView.h"
#include "launcher/states/Timer.h"  // IView returns Strong<Timer> by value
#include "net/PatchInfo.h"

#include <cstdint>
#include <string>

class PatchesRequestView : public IView {
public:
  using IView::IView;

  // The timer that paces the request (key TimerKey::PatchesRequest).
  Strong<Timer> CreateTimer() override;

  // "Patching.OnRequest" with the installed version; the window title shows the version first.
  void OnRequest(const std::string& version);
  // "Patching.OnAnswer": "true"/"false" (isOld), then the version each patch leads to, in route order.
  void OnAnswer(const PatchInfos& patches, bool isOld);
  // "Patching.OnResponse": "true" when an advance patch set is available beyond the one already downloaded
  // ("prepatch_ready"), else "false".
  void OnResponse();
  // "Patching.OnUpdateLauncher".
  void OnUpdateLauncher();
  // "Patching.OnServerError" with a transport code.
  void OnServerError(int32_t code);
  // "Patching.OnLogicError" with an HTTP or document code.
  void OnLogicError(int32_t code);
};
