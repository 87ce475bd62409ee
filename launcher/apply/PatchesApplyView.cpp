#include "launcher/apply/PatchesApplyView.h"

#include "launcher/states/IMainWindow.h"
#include "platform/Process.h"

namespace PatchesApply {

void PatchesApplyView::Handoff(const std::string& commandFile)
{
  // The hand-off text is split like a command line: the path stays one argument whatever it holds.
  GetWindow()->EndWithHandoff(platform::QuoteArgument(commandFile));
}

void PatchesApplyView::OnAccessRightsError()
{
  PostEvent("Launcher.OnAccessRightsError");
}

}  // namespace PatchesApply
