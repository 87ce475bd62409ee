#include "launcher/playdock/SysPDState.h"

#include "basic/Report.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/PathJoin.h"
#include "launcher/app/SignedProgram.h"
#include "launcher/states/CommandCodes.h"
#include "net/FetchServers.h"
#include "net/ServerConfig.h"
#include "nstl/StrProc.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr uint16_t kDownloadPort = 80;

ServerConfig DownloadServer(const AppParams& params)
{
  ServerConfig config{Resources::LoadString(StringId::PlayDockDownloadHost),
                      Resources::LoadString(StringId::PlayDockDownloadPath) + Resources::LoadString(StringId::PlayDockLoader),
                      kDownloadPort, params.m_hostTimeout};
  const std::string mirror = GlobalVar("sysPdDownloadServer").GetString();
  if (!mirror.empty()) {
    const size_t colon = mirror.rfind(':');
    config.host = mirror.substr(0, colon);
    if (colon != std::string::npos)
      config.port = uint16_t(StrProc::ToInt(mirror.substr(colon + 1)));
  }
  return config;
}

}  // namespace

SysPDState::SysPDState(IMainWindow* window, Strong<AppParams> params) : m_window(window), m_params(std::move(params)) {}

bool SysPDState::OnCommand(int32_t code, const std::string& param)
{
  Strong<SysPDState> keepAlive(this);
  switch (code) {
  case CommandCode::RunSysPD:
    return StartRun();
  case CommandCode::DownloadSysPD:
    return StartDownload();
  case CommandCode::InstallSysPD:
    return StartInstall();
  default:
    return SingleState::OnCommand(code, param);
  }
}

std::string SysPDState::InstallerPath(const AppParams& params)
{
  const std::string folder = JoinPath(JoinPath(params.m_workDir, Resources::LoadString(StringId::GameRoot)),
                                      Resources::LoadString(StringId::PlayDockLoaderFolder));
  return JoinPath(folder, Resources::LoadString(StringId::PlayDockLoader));
}

bool SysPDState::StartRun()
{
  SetChild(nullptr);
  Strong<SysPDRun::SysPDRunFunctor> functor =
      MakeStrong<SysPDRun::SysPDRunFunctor>(SysPDRun::MakeRunView(m_window), m_params);
  SetChild(MakeStrong<SysPDRun::SysPDRunState>(functor));
  return functor->Start();
}

bool SysPDState::StartDownload()
{
  SetChild(nullptr);
  Strong<AbstractServer::IAbstractServer> server = MakeStrong<SysPDServer::HttpSysPDClient>(DownloadServer(*m_params));
  Strong<SysPDDownload::SysPDDownloadFunctor> functor = MakeStrong<SysPDDownload::SysPDDownloadFunctor>(
      server, MakeStrong<SysPDDownload::SysPDDownloadView>(m_window), InstallerPath(*m_params));
  SetChild(MakeStrong<SysPDDownload::SysPDDownloadState>(functor));
  return functor->Start();
}

bool SysPDState::StartInstall()
{
  auto* download = dynamic_cast<SysPDDownload::SysPDDownloadState*>(GetChild().Get());
  if (!download)
    return false;
  const std::string installer = download->GetFunctor()->GetInstallerPath();
  // Checked again right before it runs: an installer that is not the verified one is deleted, and the install
  // then reports it missing, so that the page offers the download again.
  const SignedProgramCheck check = CheckSignedProgram(installer);
  if (!download->GetFunctor()->IsVerified() || !check.m_valid) {
    KR_REPORT("PlayDock's installer is not run: %s",
              check.m_valid ? "its download has not been verified" : check.m_reason.c_str());
    std::error_code error;
    std::filesystem::remove(installer, error);
    std::filesystem::remove(SignatureFile(installer), error);
  }
  SetChild(nullptr);
  Strong<SysPDInstall::SysPDInstallFunctor> functor =
      MakeStrong<SysPDInstall::SysPDInstallFunctor>(SysPDInstall::MakeInstallView(m_window), m_params, installer);
  SetChild(MakeStrong<SysPDRun::SysPDRunState>(functor));
  return functor->Start();
}
