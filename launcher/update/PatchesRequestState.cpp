#include "launcher/update/PatchesRequestState.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/UpdateServers.h"

Strong<PatchesRequestState> PatchesRequestState::Create(IMainWindow* window, AppParams& params)
{
  Strong<PatchesRequestView> view = MakeStrong<PatchesRequestView>(window);
  Strong<Game::IGameVersion> version = params.GetGameVersion();
  if (!version || params.m_launcherCfgPath.empty())
    return nullptr;
  Strong<IPatchServer> server = UpdateServers::MakePatchServer(params, version->GetVersion());
  return MakeStrong<PatchesRequestState>(
      MakeStrong<PatchesRequestFunctor>(std::move(view), std::move(server), version->GetVersion()));
}
