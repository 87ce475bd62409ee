#include "launcher/checks/VersionUpdateState.h"

#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckAttributesState.h"
#include "launcher/checks/InitialCheckState.h"
#include "launcher/states/CommandCodes.h"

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
