#include "launcher/apply/PatchesApplyView.h"

#include "launcher/states/IMainWindow.h"

namespace PatchesApply {

void PatchesApplyView::Handoff(const std::string& commandFile)
{
  GetWindow()->EndWithHandoff({commandFile});
}

void PatchesApplyView::OnAccessRightsError()
{
  PostEvent("Launcher.OnAccessRightsError");
}

}  // namespace PatchesApply
