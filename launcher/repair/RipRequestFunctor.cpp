/*
 * Runs one request for repair information, driven by a timer whose ticks let the server object do
 * its work. Start begins it, and an answer or error event ends it: each handler first stops the
 * timer and drops the subscriptions, then tells the view, then raises m_end with the outcome. When
 * asked to, a good answer also restores the version file before success is reported.
 */
#include "launcher/repair/RipRequestFunctor.h"

#include "launcher/app/AppParams.h"
#include "launcher/repair/ServerVersionFile.h"
#include "net/HttpEvents.h"

#include <utility>

RipRequestFunctor::RipRequestFunctor(Strong<RipRequestView> view, Strong<IRipServer> server, Strong<AppParams> params,
                                     bool restoreVersionFile)
    : m_view(std::move(view)), m_server(std::move(server)), m_params(std::move(params)),
      m_restoreVersionFile(restoreVersionFile)
{
  m_server->RipInfoEvent().Subscribe(this, &RipRequestFunctor::OnRipInfo);
  m_server->ErrorEvent().Subscribe(this, &RipRequestFunctor::OnError);
  m_server->HttpErrorEvent().Subscribe(this, &RipRequestFunctor::OnHttpError);
}

RipRequestFunctor::~RipRequestFunctor()
{
  Stop();
}

bool RipRequestFunctor::Start()
{
  // Stop gives the server up, so an ended request cannot be started again.
  if (!m_server || m_timer)
    return false;
  Strong<Timer> timer = m_view->CreateTimer();
  if (!timer)
    return false;
  timer->TickEvent().Subscribe(this, &RipRequestFunctor::Tick);
  // m_timer is set only once both calls have succeeded, so a failed start has to undo the local
  // timer's subscription here.
  if (!m_server->Request() || !timer->Start(kTickPeriodMs)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
    return false;
  }
  m_timer = std::move(timer);
  m_view->OnRequest();
  return true;
}

bool RipRequestFunctor::Tick(uint64_t elapsedMs)
{
  // The server's events end the request and may lead the page to replace it.
  Strong<RipRequestFunctor> keepAlive(this);
  // The local reference keeps the server alive while Process runs, since a handler it raises calls
  // Stop, which empties m_server.
  if (Strong<IRipServer> server = m_server; server && !server->Process(elapsedMs)) {
    // A failed request has raised its error event already, unless the chain is stuck: then it ends here.
    if (m_timer)
      Stop();
  }
  return true;
}

void RipRequestFunctor::OnRipInfo(const Strong<RipPatchInfo>& info)
{
  Stop();
  m_info = info;
  if (!m_info) {
    m_view->OnLogicError(HttpEvents::kBadDocument);
    m_end.Raise(false);
    return;
  }
  // Without a restore the answer itself is the result, and the version file stays untouched.
  if (!m_restoreVersionFile) {
    m_view->OnAnswer();
    m_end.Raise(true);
    return;
  }
  switch (Repair::RestoreVersionFile(m_info->m_versionFile, m_params->m_gameRoot + m_params->m_gameVersionFile,
                                     m_params->m_patchesDir)) {
  case Repair::VersionFileRestore::kRestored:
    // The next full check reads the restored file, not the object loaded from the old one.
    m_params->ForgetGameVersion();
    m_view->OnGameVersionRepaired();
    m_end.Raise(true);
    break;
  case Repair::VersionFileRestore::kInvalid:
    m_view->OnLogicError(HttpEvents::kBadDocument);
    m_end.Raise(false);
    break;
  case Repair::VersionFileRestore::kCannotWrite:
    m_view->OnSaveError();
    m_end.Raise(false);
    break;
  }
}

void RipRequestFunctor::OnError(int code)
{
  Stop();
  m_view->OnServerError(code);
  m_end.Raise(false);
}

void RipRequestFunctor::OnHttpError(int code)
{
  Stop();
  m_view->OnLogicError(code);
  m_end.Raise(false);
}

// Moves both members out before releasing them, so a second call, such as the destructor's after a
// handler, does nothing.
void RipRequestFunctor::Stop()
{
  if (Strong<Timer> timer = std::move(m_timer)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }
  if (Strong<IRipServer> server = std::move(m_server)) {
    server->RipInfoEvent().Unsubscribe(this);
    server->ErrorEvent().Unsubscribe(this);
    server->HttpErrorEvent().Unsubscribe(this);
  }
}
