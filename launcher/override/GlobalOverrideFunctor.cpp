#include "launcher/override/GlobalOverrideFunctor.h"

#include "config/GlobalVar.h"
#include "basic/Report.h"
#include "launcher/override/GlobalOverride.h"

#include <string_view>
#include <utility>

namespace GOverride {

namespace {

GlobalVar s_playDockTransition("sys_pd_transition");
GlobalVar s_playDockSkipDate("sys_pd_skip_date");
GlobalVar s_playDockInterval("sys_pd_interval");

constexpr int64_t kSecondsPerDay = 86400;

}  // namespace

GlobalOverrideFunctor::GlobalOverrideFunctor(Strong<AbstractServer::IAbstractServer> server,
                                             Strong<GlobalOverrideView> view)
    : HttpHandlerFunctorBase(std::move(server)), m_view(std::move(view))
{
}

bool GlobalOverrideFunctor::Start(const std::string& documentName)
{
  if (!m_view)
    return false;
  return HttpHandlerFunctorBase::Start(documentName);
}

bool GlobalOverrideFunctor::Tick(uint64_t elapsedMs)
{
  Strong<GlobalOverrideFunctor> keepAlive(this);
  if (m_outcome != Outcome::Running) {
    Finish();
    return false;
  }
  // The end of the exchange is reported on the next tick through the outcome, so a failed exchange does
  // not release the timer here as the base does.
  Strong<AbstractServer::IAbstractServer> server = GetServer();
  if (server && !server->Process(elapsedMs) && m_outcome == Outcome::Running)
    m_outcome = Outcome::Failed;
  return true;
}

bool GlobalOverrideFunctor::OnComplete(const char* data, size_t size)
{
  Strong<GlobalOverride> document = GlobalOverride::Create(std::string_view(data, size));
  if (!document)
    KR_REPORT("Global override document not readable");
  // The exchange is over either way: a document that could not be read or applied ends it as failed at
  // once rather than leaving the page waiting.
  m_outcome = document && document->Apply() ? Outcome::Applied : Outcome::Failed;
  return true;
}

void GlobalOverrideFunctor::OnError(int code)
{
  KR_REPORT("Global override not fetched: error %d", code);
  m_outcome = Outcome::Failed;
}

void GlobalOverrideFunctor::OnHttpError(int code)
{
  KR_REPORT("Global override not fetched: HTTP error %d", code);
  m_outcome = Outcome::Failed;
}

Strong<Timer> GlobalOverrideFunctor::CreateTimer()
{
  return m_view->CreateTimer();
}

void GlobalOverrideFunctor::Finish()
{
  Stop();
  m_view->ReportFinished(s_playDockTransition.GetInt64(),
                         s_playDockSkipDate.GetInt64() + kSecondsPerDay * s_playDockInterval.GetInt64());
}

}  // namespace GOverride
