/*
 * Routes the page's command codes of the game flow, either to the GameFunctor or to a child state
 * that it creates. The child slot holds one state at a time: the future-patch request, the
 * download that takes over its patches, or the full-client download. Commands go to the child
 * first, so its own codes never reach the switch here. The request has to come before the
 * download, because the download reads the patches from it.
 */
#include "launcher/game/GameState.h"

#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/download/PatchesDownloadState.h"
#include "launcher/download/PrePatchMode.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/repair/FullClientDownload.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/update/PatchesRequestState.h"
#include "net/PatchServerValues.h"
#include "nstl/StrProc.h"

#include <utility>

namespace Game {
namespace {

constexpr char kLoginSeparator[] = "<=>";

}  // namespace

Strong<GameState> GameState::Create(IMainWindow* window, Strong<AppParams> params)
{
  Strong<GameView> view = MakeStrong<GameView>(window);
  // `view` and `params` are passed as copies because the state takes both over below.
  Strong<GameFunctor> functor = GameFunctor::Create(view, params);
  if (!functor)
    return nullptr;
  return Strong<GameState>(new GameState(window, std::move(params), std::move(view), std::move(functor)));
}

GameState::GameState(IMainWindow* window, Strong<AppParams> params, Strong<GameView> view, Strong<GameFunctor> functor)
    : m_window(window), m_params(std::move(params)), m_view(std::move(view)), m_functor(std::move(functor))
{
}

bool GameState::OnCommand(int32_t code, const std::string& param)
{
  // A handler may cause this state to be replaced; the reference keeps it alive until the call
  // returns.
  Strong<GameState> keepAlive(this);
  if (SingleState::OnCommand(code, param))
    return true;
  switch (code) {
  case CommandCode::PatchesRequestFuture:
    return StartFutureRequest();
  case CommandCode::GameStartPlayDock:
    return m_functor->StartPlayDockWatch(StrProc::ToBool(param));
  case CommandCode::PatchesDownload:
    return StartFutureDownload();
  case CommandCode::GameRun:
    return RunGame(param);
  case CommandCode::GameStartEpayAutoupdate:
    return m_functor->StartEpayUpdate();
  case CommandCode::NewLauncher:
    return m_functor->SetTerminatePlayDock();
  case CommandCode::FullDownload:
    return StartFullClientDownload(code, param);
  case CommandCode::FullDownloaded:
    // The child did not take it: no full-client download ran.
    OnFullClientInstalled(false);
    return true;
  default:
    return false;
  }
}

bool GameState::StartFutureRequest()
{
  m_view->OnFutureUpdateState();
  // Set before the request is created and started, so that both already see the mode.
  PatchServerValues::FutureUpdateMode() = true;
  SetChild(nullptr);
  Strong<PatchesRequestState> request = PatchesRequestState::Create(m_window, *m_params);
  if (!request)
    return false;
  SetChild(request);
  return request->Start();
}

bool GameState::StartFutureDownload()
{
  auto* request = dynamic_cast<PatchesRequestState*>(GetChild().Get());
  // The patches are taken from the request before SetChild(nullptr) lets it go; the Strong
  // reference keeps them alive.
  Strong<PatchInfos> patches = request ? request->GetPatches() : nullptr;
  // Only a progressive installation can download less than everything, when "full_updates" is off.
  const bool full = DownloadFlags::ProgressiveDownload() ? GlobalVar("full_updates").GetBool() : true;
  SetChild(nullptr);
  Strong<PatchesDownload::PatchesDownloadState> download =
      PatchesDownload::PatchesDownloadState::Create(m_window, *m_params, patches);
  if (!download)
    return false;
  // The download runs beside the game: its speed follows the game, and its end records the version.
  TorrentsBased::PrePatchMode& prePatch = TorrentsBased::GetPrePatchMode();
  prePatch.m_active = true;
  // The last patch's target is the version reached at the end: with patches to 1.1 and then 1.2 it
  // is 1.2.
  prePatch.m_version = patches->m_patches.empty() ? std::string() : patches->m_patches.back()->m_patchedTo;
  SetChild(download);
  return download->Start(full);
}

bool GameState::RunGame(const std::string& param)
{
  std::string login;
  std::string password;
  const size_t separator = param.find(kLoginSeparator);
  if (separator != std::string::npos) {
    login = param.substr(0, separator);
    // sizeof counts the terminating null, hence the - 1. In "user<=>pass" the separator is at 4
    // and the password starts at 4 + 4 - 1 = 7. The first separator splits, so a password may
    // contain "<=>" but a login may not.
    password = param.substr(separator + sizeof kLoginSeparator - 1);
  }
  return m_functor->Run(login, password, AuthKey());
}

bool GameState::StartFullClientDownload(int32_t code, const std::string& param)
{
  SetChild(nullptr);
  // The state owns the child and the child holds this callback, so a Strong reference here would
  // form a cycle and neither would be freed. Once the state is gone, the result is dropped.
  auto fullClient = MakeStrong<FullClientDownload>(m_window, m_params, [self = Weak<GameState>(this)](bool installed) {
    if (Strong<GameState> state = self.Lock())
      state->OnFullClientInstalled(installed);
  });
  SetChild(fullClient);
  // The command that created the child is passed on to it, and handling it begins the download
  // flow.
  return fullClient->OnCommand(code, param);
}

void GameState::OnFullClientInstalled(bool installed)
{
  if (installed)
    m_view->OnExitGame();
  else
    m_view->OnFullInstallationFailed();
}

}  // namespace Game
