#include "launcher/selfupdate/LauncherDownloadState.h"

#include "launcher/app/AppParams.h"
#include "launcher/app/UpdateServers.h"
#include "launcher/selfupdate/DownloadedLauncher.h"
#include "launcher/selfupdate/LauncherDownloadFilesState.h"
#include "launcher/selfupdate/LauncherDownloadTorrentState.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/IMainWindow.h"
#include "net/FetchServers.h"
#include "nstl/StrProc.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <utility>

using LauncherDownloadFiles::LauncherDownloadFilesState;
using LauncherDownloadTorrent::LauncherDownloadTorrentState;

namespace {

template <class State>
State* FindState(IState& root, int32_t id)
{
  return dynamic_cast<State*>(root.Find(id).Get());
}

}  // namespace

LauncherDownloadState::LauncherDownloadState(IMainWindow* window, Strong<AppParams> params)
    : m_window(window), m_params(std::move(params))
{
}

bool LauncherDownloadState::OnCommand(int32_t code, const std::string& param)
{
  Strong<LauncherDownloadState> keepAlive(this);
  if (SingleState::OnCommand(code, param))
    return true;
  switch (code) {
  case CommandCode::NewLauncher:
    return StartTorrentDownload();
  case CommandCode::DownloadLauncher:
    return StartFilesDownload();
  case CommandCode::RunDownloadedLauncher:
    return RunDownloadedLauncher(param);
  default:
    return false;
  }
}

bool LauncherDownloadState::StartTorrentDownload()
{
  if (m_params->m_launcherCfgPath.empty())
    return false;
  SetChild(nullptr);
  auto server = MakeStrong<LauncherServer::HttpLauncherClient>(UpdateServers::ServerConfigOf(*m_params));
  auto functor = MakeStrong<LauncherDownloadTorrent::LauncherDownloadTorrentFunctor>(
      server, MakeStrong<LauncherDownloadTorrent::LauncherDownloadTorrentView>(m_window), m_params->m_gameRoot);
  SetChild(MakeStrong<LauncherDownloadTorrentState>(functor));
  return functor->Start(Resources::LoadString(StringId::LauncherTorrent));
}

bool LauncherDownloadState::StartFilesDownload()
{
  LauncherDownloadTorrentState* fetched = FindState<LauncherDownloadTorrentState>(*this, StateId::LauncherDownloadTorrent);
  if (!fetched)
    return false;
  const std::filesystem::path torrentPath = fetched->GetFunctor()->GetTorrentPath();
  SetChild(nullptr);
  Strong<LauncherDownloadFiles::LauncherDownloadFilesFunctor> functor =
      LauncherDownloadFiles::LauncherDownloadFilesFunctor::Create(
          MakeStrong<LauncherDownloadFiles::LauncherDownloadFilesView>(m_window), torrentPath);
  if (!functor)
    return false;
  SetChild(MakeStrong<LauncherDownloadFilesState>(functor));
  return functor->Start(true);
}

bool LauncherDownloadState::RunDownloadedLauncher(const std::string& param)
{
  const int action = StrProc::ToInt(StrProc::Trim(param));
  if (action != int(SelfUpdate::RunAction::Update) && action != int(SelfUpdate::RunAction::Reinstall))
    return false;
  LauncherDownloadFilesState* downloaded = FindState<LauncherDownloadFilesState>(*this, StateId::LauncherDownloadFiles);
  if (!downloaded)
    return false;
  const std::filesystem::path folder = downloaded->GetFunctor()->GetFolder();
  // The session lets go of the copy's files before the copy is checked and started.
  SetChild(nullptr);
  const SelfUpdate::RunOutcome outcome =
      SelfUpdate::RunDownloadedLauncher(*m_params, folder, SelfUpdate::RunAction(action));
  if (outcome == SelfUpdate::RunOutcome::Refused) {
    MakeStrong<LauncherDownloadFiles::LauncherDownloadFilesView>(m_window)->OnTorrentError();
    return false;
  }
  m_window->Close(IMainWindow::Result::Cancel);
  return true;
}
