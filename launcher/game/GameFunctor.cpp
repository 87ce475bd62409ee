/*
 * Launches the game and reports to the page through the GameView how the start went, and
 * separately follows PlayDock's pack downloads. Run saves the login and calls Launch, which in
 * wait mode leaves a timer polling the process and its status object until EndStartWatch closes
 * the watch. StartPlayDockWatch sets up a second timer that drives the connection, whose callbacks
 * feed the PackWatch. The two watches meet in PlayDockDigit, which tells the game whether PlayDock
 * is connected. Ticks and callbacks use the functor's members directly, so timers are unsubscribed
 * before it goes.
 */
#include "launcher/game/GameFunctor.h"

#include "basic/Report.h"
#include "config/GlobalVar.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/PathJoin.h"
#include "launcher/game/EpayUpdate.h"
#include "launcher/game/GameCommand.h"
#include "launcher/game/LaunchToken.h"
#include "launcher/game/PlayDockProjectId.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/prefs/DownloadFlags.h"
#include "platform/GameProcess.h"
#include "platform/InvokingUser.h"
#include "platform/Process.h"
#include "platform/SharedStatus.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <ctime>
#include <filesystem>
#include <utility>

namespace Game {
namespace {

GlobalVar s_launchKey("gameLaunchKey");
GlobalVar s_fakePlayDock("fakePlayDock");
GlobalVar s_textureMip("gfx_texture_mip");
GlobalVar s_projectId("playdock_project_id");
GlobalVar s_projectIdAutoDetect("playdock_project_id_auto_detect");

// PlayDock's light edition beside the launcher.
constexpr char kPlayDockExecutable[] = "PlayDockLight/PlayDock@Corvid.exe";
constexpr uint32_t kPlayDockWatchPeriodMs = 100;
// Messages handled per watch tick after the first; fewer when the tick already sent pack states.
constexpr int kMessagesPerTick = 50;
constexpr int kMessagesPerTickAfterSending = 37;
// The API version of PlayDock this launcher speaks.
constexpr int32_t kPlayDockApiVersion = 3;
// At the end: how long PlayDock may take to close after the terminate request, in 100 ms steps.
constexpr int kTerminateWaitSteps = 50;

// The name PlayDock gives the launcher it starts itself.
constexpr char kPlayDockLauncherName[] = "playdock@corvid.exe";

// Counts over all folders of the version; the sum goes to each new PackWatch together with the
// version text.
int32_t CountLocalItems(const IGameVersion& version)
{
  int32_t count = 0;
  for (const Strong<GameFolder>& folder : version.GetFolders())
    for (const Strong<Content>& content : folder->m_contents)
      if (content->m_flags & Content::kMarked)
        ++count;
  return count;
}

}  // namespace

Strong<GameFunctor> GameFunctor::Create(Strong<GameView> view, Strong<AppParams> params)
{
  if (!view || !params)
    return nullptr;
  return Strong<GameFunctor>(new GameFunctor(std::move(view), std::move(params)));
}

GameFunctor::GameFunctor(Strong<GameView> view, Strong<AppParams> params)
    : m_view(std::move(view)), m_params(std::move(params))
{
  // Without an installed version the count stays 0 and the version text empty.
  if (const Strong<IGameVersion>& version = m_params->GetGameVersion()) {
    m_localItemCount = CountLocalItems(*version);
    m_versionText = version->GetVersion();
  }
  LoadPlayDockProjectId(m_params->m_gameRoot);
}

// Both timers are unsubscribed first, so that no tick can reach a functor being destroyed.
// EndPlayDock still polls, and its callbacks need m_packWatch, so this has to happen here, while
// the members are alive.
GameFunctor::~GameFunctor()
{
  if (m_gameStartTimer) {
    m_gameStartTimer->Stop();
    m_gameStartTimer->TickEvent().Unsubscribe(this);
  }
  StopPlayDockTimer();
  EndPlayDock();
}

void GameFunctor::EndPlayDock()
{
  if (!m_playDock)
    return;
  if (m_terminatePlayDock || (DownloadFlags::ProgressiveDownload() && !CheckFlags::MinimumCheck())) {
    if (m_playDock->IsConnected())
      m_playDock->SendTerminate();
    // Polling goes on during the wait so that the closing of the connection is noticed. This
    // blocks the calling thread for at most 50 steps of 100 ms, 5 seconds, and ends early once
    // PlayDock has disconnected.
    for (int step = 0; step < kTerminateWaitSteps && m_playDock->IsConnected(); ++step) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      m_playDock->Poll();
    }
  }
  m_playDock.reset();
}

bool GameFunctor::Start()
{
  m_view->OnEpayCheck(AuthKey().size());
  return true;
}

bool GameFunctor::StartEpayUpdate()
{
  // The updater's result is ignored: the page is told the game is ready even when the updater did
  // not start.
  RunEpayUpdate(m_params->m_workDir);
  m_view->OnReady(AuthKey().size());
  return true;
}

bool GameFunctor::StartPlayDockWatch(bool forcePlay)
{
  if (!forcePlay)
    s_textureMip.Set(0);
  // A repeated request starts the watch afresh.
  StopPlayDockTimer();
  // The old connection goes before its PackWatch is replaced, and the new PackWatch exists before
  // the new connection, because the callbacks dereference m_packWatch without a check.
  m_playDock.reset();
  m_packWatch = std::make_unique<PackWatch>(m_versionText, m_localItemCount);
  Strong<Timer> timer = m_view->CreatePlayDockTimer();
  timer->TickEvent().Subscribe(this, &GameFunctor::OnPlayDockTick);
  m_playDockTimer = timer;

  PDInterCom::CInterCom::ConnectParams params;
  // With auto-detection on, the configured project id is ignored and 0 is passed.
  params.m_projectId = s_projectIdAutoDetect.GetBool() ? 0 : s_projectId.GetInt();
  params.m_processId = int32_t(getpid());
  params.m_playDockExecutable = JoinPath(m_params->m_workDir, kPlayDockExecutable);
  params.m_gameRoot = m_params->m_gameRoot;
  m_playDock = PDInterCom::CInterCom::Connect(params, MakePlayDockCallbacks());
  // The timer runs only with a connection; after a failed connect the page is told once and no
  // tick follows.
  if (m_playDock)
    m_playDockTimer->Start(kPlayDockWatchPeriodMs);
  else
    m_view->OnPdConnectFail();
  return true;
}

PDInterCom::Callbacks GameFunctor::MakePlayDockCallbacks()
{
  // The callbacks run inside m_playDock->Poll, which only this functor calls while it lives.
  PDInterCom::Callbacks callbacks;
  callbacks.m_packInfos = [this](const PDInterCom::PackInfos& infos) {
    m_packWatch->OnPackInfos(infos, s_textureMip.GetInt(), DownloadFlags::OnlyRequestedPacks(), *m_playDock);
  };
  callbacks.m_newBuildInfo = [this](const PDInterCom::PackInfos& infos) {
    m_packWatch->OnNewBuildInfo(infos, *m_playDock);
  };
  callbacks.m_newBuildDetected = [this](int32_t build, const std::string& buildInfo) {
    m_packWatch->OnNewBuildDetected(build, buildInfo, *m_playDock);
  };
  callbacks.m_reconnected = [this] { m_packWatch->OnReconnected(DownloadFlags::OnlyRequestedPacks(), *m_playDock); };
  callbacks.m_params = [this](const PDInterCom::SessionParams& params) {
    // The session is kept only for API version 3 and, outside light mode, only when
    // m_clientAccepted is 1. In light mode m_clientAccepted is not looked at.
    if (params.m_apiVersion != kPlayDockApiVersion || (!params.m_lightMode && params.m_clientAccepted != 1))
      m_playDock->Drop();
  };
  callbacks.m_protocolError = [](const std::string& raw) {
    // Only the size is reported, so the message's content does not get into the log.
    KR_REPORT("PlayDock message not understood (%zu bytes)", raw.size());
  };
  return callbacks;
}

bool GameFunctor::OnPlayDockTick(uint64_t)
{
  if (!m_playDock || !m_packWatch)
    return false;
  // The view calls below may lead to the last outside reference being released; this one keeps the
  // members valid until the tick returns.
  Strong<GameFunctor> keepAlive(this);
  if (!m_playDock->IsConnected()) {
    m_view->OnPdConnectionLost();
    return true;
  }
  const bool sent = m_packWatch->SendChangedStates(DownloadFlags::OnlyRequestedPacks(), *m_playDock);
  if (m_playDock->Poll()) {
    const int budget = sent ? kMessagesPerTickAfterSending : kMessagesPerTick;
    // The first Poll above is not counted in the budget, so a tick handles at most 1 + 50 = 51
    // messages, or 1 + 37 = 38 after sending. The limit keeps a flood of messages from holding up
    // the main thread.
    for (int handled = 0; handled < budget && m_playDock->Poll(); ++handled) {
    }
  }
  m_packWatch->AskForPackInfos(*m_playDock);
  // Runs after the messages are handled, so the progress told to the page includes what this tick
  // received.
  m_packWatch->Update();
  // Completion is a value above 100: at exactly 100 the page still gets OnDownloading and the
  // watch goes on. Finishing stops only the timer; the connection stays open, and PlayDockDigit
  // and EndPlayDock still use it.
  if (m_packWatch->GetProgress() > 100.0f) {
    m_view->OnDownloadingFinished();
    StopPlayDockTimer();
  } else {
    m_view->OnDownloading(m_packWatch->GetProgress(), m_packWatch->GetBasePacksReady());
  }
  return true;
}

void GameFunctor::StopPlayDockTimer()
{
  if (!m_playDockTimer)
    return;
  m_playDockTimer->Stop();
  m_playDockTimer->TickEvent().Unsubscribe(this);
  m_playDockTimer = nullptr;
}

bool GameFunctor::SetTerminatePlayDock()
{
  m_terminatePlayDock = true;
  return false;
}

bool GameFunctor::Run(const std::string& login, const std::string& password, const std::string& authKey)
{
  // A second start would overwrite m_game and m_statusObject of the one being watched.
  if (IsWatchingStart())
    return false;
  // The login is saved before the launch, so it is kept even when the start fails; an empty login
  // replaces the remembered one.
  m_params->m_launcherLogin = login;
  m_params->SaveUserSettings();
  // The comparison is inverted and exact: the text "false" turns waiting on, and any other text
  // turns it off.
  const bool waitMode = Resources::LoadString(StringId::GameWaitMode) == "false";
  const int32_t result = Launch(waitMode, login, password, authKey);
  if (result != 0)
    m_view->OnStartError(result);
  return true;
}

std::optional<char> GameFunctor::PlayDockDigit() const
{
  if (!DownloadFlags::ProgressiveDownload())
    return std::nullopt;
  if (s_fakePlayDock.GetBool() || !IsPlayDockConnected())
    return '0';
  std::string name = std::filesystem::path(m_params->m_modulePath).filename().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative char values, which
  // bytes above 127 can be.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return name == kPlayDockLauncherName ? '1' : '2';
}

bool GameFunctor::IsPlayDockConnected() const
{
  return m_playDock && m_playDock->IsConnected();
}

int32_t GameFunctor::Launch(bool waitMode, const std::string& login, const std::string& password,
                            const std::string& authKey)
{
  GameStart start;
  start.m_login = login;
  start.m_password = password;
  start.m_authKey = authKey;
  start.m_launchToken = MakeLaunchToken(s_launchKey.GetString(), ReadMachineId(), int64_t(std::time(nullptr)));
  start.m_playDockDigit = PlayDockDigit();
  start.m_launcherPid = uint32_t(getpid());
  // An elevated launcher starts the game as the player who asked for it, never as root.
  const std::optional<Platform::UserIdentity> player = Platform::InvokingUser();
  const uid_t playerId = player ? player->m_uid : geteuid();
  // A fresh object under a name nobody could guess: neither an earlier start's status nor one another user
  // put there first is taken for this start's.
  start.m_statusObject = Platform::CreateUniqueSharedStatus(GameStatusObjectName(m_params->m_gameRoot, playerId), playerId);
  if (start.m_statusObject.empty()) {
    KR_REPORT("Can't create the game's status object in /dev/shm: %s", std::strerror(errno));
    return -2;
  }

  Platform::SpawnedProcess::Spec spec;
  spec.m_program = JoinPath(m_params->m_workDir, Resources::LoadString(StringId::GameExecutable));
  spec.m_args = GameArguments(start);
  // Nothing is removed here; GameEnvironment itself drops the inherited login, password, key and
  // status entries.
  spec.m_environment = GameEnvironment(start, Platform::CurrentEnvironmentWithout({}));
  spec.m_workDir = m_params->m_workDir;
  spec.m_user = player;

  Strong<Timer> timer;
  if (waitMode) {
    timer = m_view->CreateTimer();
    // Subscribed before the start, but the timer is started only after m_game and m_statusObject
    // are set, which the tick reads.
    timer->TickEvent().Subscribe(this, &GameFunctor::OnGameStartTick);
  }
  std::string error;
  std::shared_ptr<Platform::SpawnedProcess> game = Platform::SpawnedProcess::Start(spec, &error);
  if (!game) {
    KR_REPORT("Can't start the game %s: %s", spec.m_program.c_str(), error.c_str());
    // No watch will begin for this start, so EndStartWatch will not remove the object; it is
    // removed here.
    Platform::RemoveSharedStatus(start.m_statusObject);
    if (timer)
      timer->TickEvent().Unsubscribe(this);
    return -2;
  }
  Platform::PublishGameProcess(game);
  // Without wait mode the page hears at once that the game runs, and a later failure of the start
  // is not reported.
  if (!waitMode) {
    m_view->OnRun();
    return 0;
  }
  m_game = std::move(game);
  m_statusObject = start.m_statusObject;
  if (!timer->Start(kStartWatchPeriodMs))
    KR_REPORT("Can't start the game's start watch");
  m_gameStartTimer = std::move(timer);
  m_view->OnPreRun();
  return 0;
}

bool GameFunctor::OnGameStartTick(uint64_t)
{
  if (!m_game)
    return false;
  Strong<GameFunctor> keepAlive(this);
  // Once the game has ended, its exit alone gives the code and the status object is not read.
  const Platform::ProcessExit exit = m_game->Poll();
  int32_t code;
  if (exit.m_kind == Platform::ProcessExit::Kind::Running) {
    const Platform::SharedStatus status = Platform::ReadSharedStatus(m_statusObject, Platform::WorkingUserId());
    // No status yet: the watch goes on with no time limit while the game runs. A status that is
    // there but cannot be read ends it with -2.
    if (status.m_kind == Platform::SharedStatus::Kind::Missing)
      return true;
    code = status.m_kind == Platform::SharedStatus::Kind::Read ? status.m_value : -2;
  } else {
    code = StartCodeOfExit(exit);
  }
  EndStartWatch(code);
  return true;
}

void GameFunctor::EndStartWatch(int32_t code)
{
  // Everything is cleared before the page is told, so IsWatchingStart is already false if the
  // page's answer is another Run. m_game.reset drops only this functor's share of the process.
  Platform::RemoveSharedStatus(m_statusObject);
  m_game.reset();
  if (m_gameStartTimer) {
    m_gameStartTimer->Stop();
    m_gameStartTimer->TickEvent().Unsubscribe(this);
    m_gameStartTimer = nullptr;
  }
  if (code == 0)
    m_view->OnRun();
  else
    m_view->OnStartError(code);
}

}  // namespace Game
