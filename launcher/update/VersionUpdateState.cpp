#include "launcher/update/VersionUpdateState.h"

#include "launcher/app/AppParams.h"
#include "launcher/apply/ManualApplyFlags.h"
#include "launcher/apply/ManualPatchChooser.h"
#include "launcher/apply/PatchesApplyFunctor.h"
#include "launcher/checks/CheckAttributesState.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/InitialCheckState.h"
#include "launcher/download/PatchesDownloadState.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/IMainWindow.h"
#include "net/PatchServerValues.h"
#include "launcher/update/CheckFullVersionState.h"

#include <utility>

VersionUpdateState::VersionUpdateState(IMainWindow* window, Strong<AppParams> params)
    : m_window(window), m_params(std::move(params))
{
}

bool VersionUpdateState::OnCommand(int32_t code, const std::string& param)
{
  Strong<VersionUpdateState> keepAlive(this);
  if (SingleState::OnCommand(code, param))
    return true;
  switch (code) {
  case CommandCode::InitialCheck:
    return StartInitialCheck();
  case CommandCode::CheckAttributesRun:
    return StartCheckAttributes(param);
  case CommandCode::PatchesRequest:
    return StartPatchesRequest();
  case CommandCode::CheckFullVersion:
    return StartCheckFullVersion();
  case CommandCode::PatchesDownload:
    return StartPatchesDownload();
  case CommandCode::PatchesApply:
    return StartPatchesApply();
  case CommandCode::PatchesApplyManually:
    return StartManualApply(param);
  default:
    return false;
  }
}

bool VersionUpdateState::StartInitialCheck()
{
  SetChild(nullptr);
  Strong<InitialCheckFunctor> functor = InitialCheckFunctor::Create(MakeStrong<InitialCheckView>(m_window), m_params);
  if (!functor)
    return false;
  SetChild(MakeStrong<InitialCheckState>(functor));
  return functor->Start();
}

bool VersionUpdateState::StartCheckAttributes(const std::string& param)
{
  SetChild(nullptr);
  Strong<CheckAttributesFunctor> functor =
      MakeStrong<CheckAttributesFunctor>(MakeStrong<CheckAttributesView>(m_window), m_params);
  SetChild(MakeStrong<CheckAttributesState>(functor));
  return functor->Start(param);
}

bool VersionUpdateState::StartPatchesRequest()
{
  SetChild(nullptr);
  Strong<PatchesRequestState> state = PatchesRequestState::Create(m_window, *m_params);
  if (!state)
    return false;
  m_patchesRequest = state;
  SetChild(state);
  return state->Start();
}

bool VersionUpdateState::StartCheckFullVersion()
{
  SetChild(nullptr);
  CheckFlags::MinimumCheck() = false;
  Strong<CheckFullVersionState> state = CheckFullVersionState::Create(m_window, m_params);
  if (!state)
    return false;
  SetChild(state);
  return state->Start();
}

bool VersionUpdateState::StartPatchesDownload()
{
  Strong<PatchInfos> patches;
  if (auto* request = dynamic_cast<PatchesRequestState*>(GetChild().Get()))
    patches = request->GetPatches();
  else if (m_patchesRequest)
    patches = m_patchesRequest->GetPatches();
  m_patchesRequest = nullptr;
  // A progressive installation downloads everything only when it is known to be the full version.
  bool full = !DownloadFlags::ProgressiveDownload();
  if (!full && GetChild() && GetChild()->GetId() == StateId::CheckFullVersion)
    full = m_params->m_fullVersionConfirmed.GetBool();

  SetChild(nullptr);
  Strong<PatchesDownload::PatchesDownloadState> state =
      PatchesDownload::PatchesDownloadState::Create(m_window, *m_params, std::move(patches));
  if (!state)
    return false;
  SetChild(state);
  return state->Start(full);
}

bool VersionUpdateState::StartPatchesApply()
{
  Strong<CumulativePatch> patches;
  if (auto* download = dynamic_cast<PatchesDownload::PatchesDownloadState*>(GetChild().Get()))
    patches = download->GetResult();
  return Apply(std::move(patches));
}

bool VersionUpdateState::StartManualApply(const std::string& param)
{
  SetChild(nullptr);
  const Strong<Game::IGameVersion>& installed = m_params->GetGameVersion();
  PatchesApply::ManualPatchChooser chooser(m_window->GetDialogs(), installed ? installed->GetVersion() : std::string(),
                                           PatchServerValues::ServerGameVersion());
  Strong<CumulativePatch> patches = chooser.Choose();
  if (!patches || !chooser.Confirm(*patches))
    return false;
  // Set only for the application the user confirmed, so that a declined one does not decide a later
  // automatic application's "_1" files.
  uint8_t flags = PatchesApply::kManualApply;
  if (param.find("isfullupdate") != std::string::npos)
    flags |= PatchesApply::kManualFullUpdate;
  PatchesApply::ManualApplyFlags() = flags;
  return Apply(std::move(patches));
}

bool VersionUpdateState::Apply(Strong<CumulativePatch> patches)
{
  SetChild(nullptr);
  auto functor = MakeStrong<PatchesApply::PatchesApplyFunctor>(MakeStrong<PatchesApply::PatchesApplyView>(m_window),
                                                               m_params, std::move(patches));
  SetChild(MakeStrong<PatchesApply::PatchesApplyState>(functor));
  return functor->Start();
}
