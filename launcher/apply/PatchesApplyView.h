#pragma once
// The apply job's page side: it has no periodic work (no timer). Success ends the main window with the
// command file as the patch tool's argument; failure is "Launcher.OnAccessRightsError".
//
// Main thread only.

#include "launcher/states/IView.h"

#include <string>

namespace PatchesApply {

class PatchesApplyView final : public IView {
public:
  using IView::IView;

  // Closes the main window; the patch tool is started after it with `commandFile` as its one argument.
  void Handoff(const std::string& commandFile);
  // "Launcher.OnAccessRightsError".
  void OnAccessRightsError();
};

}  // namespace PatchesApply
