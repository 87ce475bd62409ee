#include "launcher/app/UpdateServers.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/LauncherVersion.h"
#include "launcher/states/FlowSettings.h"

namespace UpdateServers {

ServerConfig ServerConfigOf(const AppParams& params)
{
  return ServerConfig{params.m_hostIP, params.m_hostPath, params.m_hostPort, params.m_hostTimeout};
}

Strong<IPatchServer> MakePatchServer(const AppParams& params, const std::string& installedVersion)
{
  const FlowSettings::LocaleData& locale = FlowSettings::GetLocaleData();
  PatchClientOptions options;
  // A server that names another launcher asks an up-to-date installation to update the launcher first.
  options.m_launcherVersion = LauncherVersion::OfThisBuild();
  options.m_usesChannelServerList = locale.m_usesChannelServerList;
  options.m_channelServerListUrl = locale.m_channelServerListUrl;
  return MakeStrong<HttpPatchClient>(ServerConfigOf(params), installedVersion, std::move(options));
}

Strong<ICheckingServer> MakeCheckingServer(const AppParams& params, const std::vector<std::string>& versionSequence)
{
  return HttpCheckingClient::Create(ServerConfigOf(params), versionSequence);
}

}  // namespace UpdateServers
