#include "launcher/update/PatchesRequestView.h"

#include "config/GlobalVar.h"
#include "launcher/states/TimerKeys.h"
#include "launcher/states/IMainWindow.h"
#include "net/PatchServerValues.h"
#include "net/VersionCompare.h"

#include <vector>

namespace {

GlobalVar s_prepatchReady("prepatch_ready");

const char* BoolText(bool value)
{
  return value ? "true" : "false";
}

}  // namespace

Strong<Timer> PatchesRequestView::CreateTimer()
{
  return MakeTimer(TimerKey::PatchesRequest);
}

void PatchesRequestView::OnRequest(const std::string& version)
{
  GetWindow()->SetTitleVersion(version);
  PostEvent("Patching.OnRequest", {version});
}

void PatchesRequestView::OnAnswer(const PatchInfos& patches, bool isOld)
{
  std::vector<std::string> args{BoolText(isOld)};
  for (const Strong<PatchInfo>& patch : patches.m_patches)
    args.push_back(patch->m_patchedTo);
  PostEvent("Patching.OnAnswer", args);
}

void PatchesRequestView::OnResponse()
{
  const bool advancePatch = PatchServerValues::PrepatchAvailable() &&
                            CompareVersions(s_prepatchReady.GetString(), PatchServerValues::PrepatchTarget()) < 0;
  PostEvent("Patching.OnResponse", {BoolText(advancePatch)});
}

void PatchesRequestView::OnUpdateLauncher()
{
  PostEvent("Patching.OnUpdateLauncher");
}

void PatchesRequestView::OnServerError(int32_t code)
{
  PostEvent("Patching.OnServerError", {std::to_string(code)});
}

void PatchesRequestView::OnLogicError(int32_t code)
{
  PostEvent("Patching.OnLogicError", {std::to_string(code)});
}
