#pragma once
// Fetches the global override document from the patch server and applies it, polled by the view's timer.
// Whatever the outcome, the first tick after the exchange ended releases the timer and the view tells the
// page to continue.
//
// Main thread only (timer ticks).

#include "launcher/override/GlobalOverrideView.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "net/HttpHandlerFunctorBase.h"

namespace GOverride {

class GlobalOverrideFunctor
    : public HttpHandler::HttpHandlerFunctorBase<AbstractFunctor::IAbstractFunctor, Timer> {
public:
  enum class Outcome { Running = 0, Applied = 1, Failed = 2 };

  GlobalOverrideFunctor(Strong<AbstractServer::IAbstractServer> server, Strong<GlobalOverrideView> view);

  using HttpHandlerFunctorBase::Start;
  // Requests `documentName`; false without a server or view, or when already started.
  bool Start(const std::string& documentName) override;
  bool Tick(uint64_t elapsedMs) override;

  bool OnComplete(const char* data, size_t size) override;
  void OnError(int code) override;
  void OnHttpError(int code) override;

  Outcome GetOutcome() const { return m_outcome; }

protected:
  Strong<Timer> CreateTimer() override;
  void OnStarted() override {}

private:
  void Finish();

  Strong<GlobalOverrideView> m_view;
  Outcome m_outcome = Outcome::Running;
};

}  // namespace GOverride
