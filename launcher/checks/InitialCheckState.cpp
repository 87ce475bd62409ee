#include "launcher/checks/InitialCheckState.h"

#include "documents/MultiPatch.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/PathJoin.h"
#include "launcher/states/Timer.h"
#include "launcher/states/TimerKeys.h"
#include "launcher/states/IMainWindow.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr uint32_t kTickPeriodMs = 10;

}  // namespace

Strong<Timer> InitialCheckView::CreateTimer()
{
  return MakeTimer(TimerKey::InitialCheck);
}

void InitialCheckView::OnCheckRequest()
{
  PostEvent("InitialCheck.OnCheckRequest");
}

void InitialCheckView::OnReadyToUpdate()
{
  PostEvent("InitialCheck.OnReadyToUpdate");
}

void InitialCheckView::OnNeedRepair()
{
  PostEvent("InitialCheck.OnNeedRepair");
}

void InitialCheckView::EndWithHandoff(std::vector<std::string> arguments)
{
  GetWindow()->EndWithHandoff(std::move(arguments));
}

Strong<InitialCheckFunctor> InitialCheckFunctor::Create(Strong<InitialCheckView> view, Strong<AppParams> params)
{
  if (params->m_launcherCfgPath.empty())
    return nullptr;
  return Strong<InitialCheckFunctor>(new InitialCheckFunctor(std::move(view), std::move(params)));
}

InitialCheckFunctor::InitialCheckFunctor(Strong<InitialCheckView> view, Strong<AppParams> params)
    : m_view(std::move(view)), m_params(std::move(params))
{
}

InitialCheckFunctor::~InitialCheckFunctor()
{
  Release();
}

bool InitialCheckFunctor::Start()
{
  m_version = m_params->GetGameVersion();
  if (!m_version) {
    m_view->OnNeedRepair();
    return true;
  }
  const std::string commandFile =
      JoinPath(m_params->m_patchesDir, Resources::LoadString(StringId::PatchingCommandFile));
  std::error_code error;
  Strong<MultiPatch> patches;
  if (std::filesystem::exists(commandFile, error))
    patches = MultiPatch::ReadFile(commandFile);
  std::vector<std::string> sequence{m_version->GetVersion()};
  if (patches)
    for (const MultiPatch::Entry& entry : patches->m_patches)
      sequence.push_back(entry.m_version);
  const CheckingServerFactory factory = GetCheckingServerFactory();
  if (patches && !m_version->GetVersion().empty() && factory)
    m_server = factory(*m_params, sequence);
  if (!m_server) {
    m_view->OnReadyToUpdate();
    return true;
  }
  m_followUpPath = commandFile;
  m_server->ConsistentEvent().Subscribe(this, &InitialCheckFunctor::OnConsistent);
  m_server->InconsistentEvent().Subscribe(this, &InitialCheckFunctor::OnInconsistent);
  m_server->ErrorEvent().Subscribe(this, &InitialCheckFunctor::OnError);
  m_server->HttpErrorEvent().Subscribe(this, &InitialCheckFunctor::OnError);

  Strong<Timer> timer = m_view->CreateTimer();
  timer->TickEvent().Subscribe(this, &InitialCheckFunctor::Tick);
  if (!m_server->Request() || !timer->Start(kTickPeriodMs)) {
    timer->TickEvent().Unsubscribe(this);
    GoOn();
    return true;
  }
  m_timer = std::move(timer);
  m_view->OnCheckRequest();
  return true;
}

bool InitialCheckFunctor::Tick(uint64_t elapsedMs)
{
  if (m_server && !m_server->Process(elapsedMs))
    ReleaseTimer();
  return true;
}

void InitialCheckFunctor::OnConsistent()
{
  Strong<InitialCheckFunctor> keepAlive(this);
  Release();
  // An empty follow-up path starts no hand-off.
  m_view->EndWithHandoff(m_followUpPath.empty() ? std::vector<std::string>() : std::vector<std::string>{m_followUpPath});
}

void InitialCheckFunctor::OnInconsistent()
{
  GoOn();
}

void InitialCheckFunctor::OnError(int code)
{
  GoOn();
}

void InitialCheckFunctor::GoOn()
{
  Strong<InitialCheckFunctor> keepAlive(this);
  Release();
  m_view->OnReadyToUpdate();
}

void InitialCheckFunctor::ReleaseTimer()
{
  if (Strong<Timer> timer = std::move(m_timer)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }
}

void InitialCheckFunctor::Release()
{
  ReleaseTimer();
  if (Strong<ICheckingServer> server = std::move(m_server)) {
    server->ConsistentEvent().Unsubscribe(this);
    server->InconsistentEvent().Unsubscribe(this);
    server->ErrorEvent().Unsubscribe(this);
    server->HttpErrorEvent().Unsubscribe(this);
  }
}
