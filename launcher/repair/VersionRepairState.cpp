/*
 * Runs the repair as a chain in which each stage takes its input from the child it replaces. The
 * full check yields the list of damaged files, the request yields the server's answer, the
 * download combines both into a package, and the repair applies that package. A stage therefore
 * has to read the old child's result before SetChild(nullptr) releases it.
 */
#include "launcher/repair/VersionRepairState.h"

#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/FullCheckState.h"
#include "launcher/repair/RepairState.h"
#include "launcher/repair/RipDownloadState.h"
#include "launcher/repair/RipRequestState.h"
#include "launcher/states/CommandCodes.h"

#include <utility>

VersionRepairState::VersionRepairState(IMainWindow* window, Strong<AppParams> params)
    : m_window(window), m_params(std::move(params))
{
}

bool VersionRepairState::OnCommand(int32_t code, const std::string& param)
{
  // Holds a reference to this object until the call returns, in case the handling drops the last
  // other one.
  Strong<VersionRepairState> keepAlive(this);
  if (SingleState::OnCommand(code, param))
    return true;
  switch (code) {
  case CommandCode::ProgressiveFullCheckRun:
  case CommandCode::ProgressiveMinimumCheckRun:
    // Set here rather than where the flow is made, so that it holds also when this flow already runs.
    CheckFlags::MinimumCheck() = code == CommandCode::ProgressiveMinimumCheckRun;
    return StartFullCheck();
  case CommandCode::FullCheckRun:
    // The plain full check leaves the minimum-check flag as it finds it, unlike the two cases
    // above.
    return StartFullCheck();
  case CommandCode::RipRequest:
    return StartRipRequest(false);
  case CommandCode::RepairGameVersion:
    return StartRipRequest(true);
  case CommandCode::RipDownload:
    return StartRipDownload();
  case CommandCode::RipApply:
    return StartRepair();
  default:
    return false;
  }
}

bool VersionRepairState::StartFullCheck()
{
  // The old child goes before the new functor is made, so when Create gives none the flow is left
  // without a child.
  SetChild(nullptr);
  Strong<FullCheckFunctor> functor = FullCheckFunctor::Create(MakeStrong<FullCheckView>(m_window), m_params);
  if (!functor)
    return false;
  SetChild(MakeStrong<FullCheckState>(functor));
  return functor->Start();
}

bool VersionRepairState::StartRipRequest(bool restoreVersionFile)
{
  // The list is replaced only when the current child is a full check. With commands 50, 60, 60 the
  // second request finds a request as child, the cast gives null and the list from the check
  // stays.
  if (auto* fullCheck = dynamic_cast<FullCheckState*>(GetChild().Get()); fullCheck && fullCheck->GetFunctor())
    m_rip = fullCheck->GetFunctor()->GetRip();
  SetChild(nullptr);
  Strong<RipRequestState> state = RipRequestState::Create(m_window, m_params, restoreVersionFile);
  if (!state)
    return false;
  SetChild(state);
  return state->Start();
}

bool VersionRepairState::StartRipDownload()
{
  Strong<RipPatchInfo> info;
  if (auto* request = dynamic_cast<RipRequestState*>(GetChild().Get()))
    info = request->GetRipInfo();
  // Tested while the request is still the child: a refused 600 leaves it and its answer in place.
  // Once the child is released below, a failed start needs a new request first.
  if (!m_rip || m_rip->m_files.empty() || !info)
    return false;
  SetChild(nullptr);
  Strong<RipDownload::RipDownloadState> state =
      RipDownload::RipDownloadState::Create(m_window, *m_params, m_rip->m_files, std::move(info));
  if (!state)
    return false;
  SetChild(state);
  return state->Start();
}

bool VersionRepairState::StartRepair()
{
  Strong<Repair::RepairPackage> package;
  if (auto* download = dynamic_cast<RipDownload::RipDownloadState*>(GetChild().Get()))
    package = download->GetPackage();
  // Without a finished package the command is refused and the current child goes on undisturbed.
  if (!package)
    return false;
  SetChild(nullptr);
  // The application's own copy of the installed version file: its worker marks the records it checks.
  Strong<Repair::RepairFunctor> functor = Repair::RepairFunctor::Create(
      MakeStrong<Repair::RepairView>(m_window), m_params, std::move(package),
      Game::LoadGameVersion(Game::GameVersionFormat, m_params->m_gameRoot, m_params->m_gameVersionFile, 0));
  if (!functor)
    return false;
  SetChild(MakeStrong<Repair::RepairState>(functor));
  return functor->Start();
}
