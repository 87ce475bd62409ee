#include "launcher/update/PatchesRequestFunctor.h"

#include "net/HttpEvents.h"

#include <utility>

PatchesRequestFunctor::PatchesRequestFunctor(Strong<PatchesRequestView> view, Strong<IPatchServer> server,
                                             std::string installedVersion)
    : m_view(std::move(view)), m_server(std::move(server)), m_installedVersion(std::move(installedVersion))
{
  m_server->PatchesEvent().Subscribe(this, &PatchesRequestFunctor::OnPatches);
  m_server->FinishedEvent().Subscribe(this, &PatchesRequestFunctor::OnFinished);
  m_server->LauncherUpdateEvent().Subscribe(this, &PatchesRequestFunctor::OnLauncherUpdate);
  m_server->ErrorEvent().Subscribe(this, &PatchesRequestFunctor::OnError);
  m_server->HttpErrorEvent().Subscribe(this, &PatchesRequestFunctor::OnHttpError);
}

PatchesRequestFunctor::~PatchesRequestFunctor()
{
  Stop();
}

bool PatchesRequestFunctor::Start()
{
  if (!m_server || m_timer)
    return false;
  Strong<Timer> timer = m_view->CreateTimer();
  if (!timer)
    return false;
  timer->TickEvent().Subscribe(this, &PatchesRequestFunctor::Tick);
  if (!m_server->Request() || !timer->Start(kTickPeriodMs)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
    return false;
  }
  m_timer = std::move(timer);
  m_sinceLastDelivery = 0;
  m_view->OnRequest(m_installedVersion);
  return true;
}

bool PatchesRequestFunctor::Tick(uint64_t elapsedMs)
{
  // A delivery releases the timer and may lead the page to replace this request.
  Strong<PatchesRequestFunctor> keepAlive(this);
  // A failed request leaves its error queued; the timer keeps ticking until it is delivered.
  if (Strong<IPatchServer> server = m_server; server && !m_serverFailed)
    m_serverFailed = !server->Process(elapsedMs);
  m_sinceLastDelivery += elapsedMs;
  if (m_sinceLastDelivery >= kDeliveryIntervalMs && !m_pending.empty()) {
    m_sinceLastDelivery = 0;
    const Pending pending = m_pending.front();
    m_pending.pop_front();
    Deliver(pending);
  }
  return true;
}

void PatchesRequestFunctor::OnPatches(const Strong<PatchInfos>& patches, bool isOld)
{
  m_patches = patches;
  m_pending.push_back({Outcome::Patches, 0, isOld});
}

void PatchesRequestFunctor::OnFinished()
{
  m_pending.push_back({Outcome::Finished});
}

void PatchesRequestFunctor::OnLauncherUpdate()
{
  m_pending.push_back({Outcome::LauncherUpdate});
}

void PatchesRequestFunctor::OnError(int code)
{
  m_pending.push_back({Outcome::ServerError, code});
}

void PatchesRequestFunctor::OnHttpError(int code)
{
  m_pending.push_back({Outcome::LogicError, code});
}

void PatchesRequestFunctor::Deliver(const Pending& pending)
{
  Stop();
  switch (pending.m_outcome) {
  case Outcome::Patches:
    if (m_patches && !m_patches->m_patches.empty())
      m_view->OnAnswer(*m_patches, pending.m_isOld);
    else
      m_view->OnLogicError(HttpEvents::kBadDocument);
    break;
  case Outcome::Finished:
    m_view->OnResponse();
    break;
  case Outcome::LauncherUpdate:
    m_view->OnUpdateLauncher();
    break;
  case Outcome::ServerError:
    m_view->OnServerError(pending.m_code);
    break;
  case Outcome::LogicError:
    m_view->OnLogicError(pending.m_code);
    break;
  }
}

void PatchesRequestFunctor::Stop()
{
  if (Strong<Timer> timer = std::move(m_timer)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }
  if (Strong<IPatchServer> server = std::move(m_server)) {
    server->PatchesEvent().Unsubscribe(this);
    server->FinishedEvent().Unsubscribe(this);
    server->LauncherUpdateEvent().Unsubscribe(this);
    server->ErrorEvent().Unsubscribe(this);
    server->HttpErrorEvent().Unsubscribe(this);
  }
}
