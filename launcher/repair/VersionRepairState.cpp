#include "launcher/repair/VersionRepairState.h"

#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/FullCheckState.h"
#include "launcher/states/CommandCodes.h"

#include <utility>

VersionRepairState::VersionRepairState(IMainWindow* window, Strong<AppParams> params)
    : m_window(window), m_params(std::move(params))
{
}

bool VersionRepairState::OnCommand(int32_t code, const std::string& param)
{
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
    return StartFullCheck();
  default:
    return false;
  }
}

bool VersionRepairState::StartFullCheck()
{
  SetChild(nullptr);
  Strong<FullCheckFunctor> functor = FullCheckFunctor::Create(MakeStrong<FullCheckView>(m_window), m_params);
  if (!functor)
    return false;
  SetChild(MakeStrong<FullCheckState>(functor));
  return functor->Start();
}
