#include "launcher/override/GlobalOverrideState.h"

#include "launcher/app/AppParams.h"
#include "net/FetchServers.h"
#include "net/ServerConfig.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace GOverride {

Strong<GlobalOverrideState> GlobalOverrideState::Create(IMainWindow* window, const AppParams& params)
{
  const ServerConfig config{params.m_hostIP, params.m_hostPath, params.m_hostPort, params.m_hostTimeout};
  Strong<AbstractServer::IAbstractServer> server = MakeStrong<GOverrideServer::HttpGlobalOverrideClient>(config);
  Strong<GlobalOverrideView> view = MakeStrong<GlobalOverrideView>(window);
  return MakeStrong<GlobalOverrideState>(MakeStrong<GlobalOverrideFunctor>(server, view));
}

bool GlobalOverrideState::Start()
{
  return GetFunctor()->Start(Resources::LoadString(StringId::GlobalOverrideDocument));
}

}  // namespace GOverride
