#pragma once
// HttpHandler::HttpHandlerFunctorBase: the base of the functors that run one exchange with a fetch-one-file
// server, paced by their view's window timer.
//
// Calling order:
// 1. The owner creates the server, then the derived functor with it; the functor subscribes OnComplete,
//    OnError and OnHttpError to the server's lists.
// 2. Start(query): with a server and no running timer, it takes the view's timer (CreateTimer), subscribes
//    Tick to it, requests the query and starts the timer with a 10 ms period; only when both succeed does it
//    keep the timer and call OnStarted (the derived functor tells its view).
// 3. Each tick calls Tick(elapsed), which runs server.Process(elapsed) and releases the timer once that
//    returns false.
// 4. OnComplete interprets the body; OnError and OnHttpError call Stop and hand the code to the view.
// 5. Stop() = ReleaseTimer() then ReleaseServer(); destruction does the same.
//
// The functor and timer interfaces belong to the state framework, which sits above this library, so they are
// parameters: FunctorInterface is the framework's functor interface, TimerType its window timer.
//
// Main thread only.

#include "basic/EventList.h"
#include "basic/RefCounter.h"
#include "net/AbstractServer.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace HttpHandler {

// A functor interface of the state framework: a counted object started with a text argument and ticked with
// the milliseconds since the previous tick.
template <class F>
concept TickedFunctorInterface = std::derived_from<F, RefCounter> && requires(F& functor) {
  { functor.Start(std::string()) } -> std::same_as<bool>;
  { functor.Tick(uint64_t()) } -> std::same_as<bool>;
};

// A window timer: started with a period in milliseconds, stopped, and raising its tick event with the
// milliseconds since the previous tick.
template <class T>
concept PacingTimer = std::derived_from<T, RefCounter> && requires(T& timer) {
  { timer.Start(uint32_t()) } -> std::same_as<bool>;
  { timer.Stop() } -> std::same_as<bool>;
  { timer.TickEvent() } -> std::same_as<EventList<bool(uint64_t)>&>;
};

template <TickedFunctorInterface FunctorInterface, PacingTimer TimerType>
class HttpHandlerFunctorBase : public FunctorInterface {
public:
  // The period of the ticks that poll the exchange.
  static constexpr uint32_t kTickPeriodMs = 10;

  explicit HttpHandlerFunctorBase(Strong<AbstractServer::IAbstractServer> server) : m_server(std::move(server))
  {
    if (!m_server)
      return;
    m_server->CompleteEvent().Subscribe(this, &HttpHandlerFunctorBase::OnComplete);
    m_server->ErrorEvent().Subscribe(this, &HttpHandlerFunctorBase::OnError);
    m_server->HttpErrorEvent().Subscribe(this, &HttpHandlerFunctorBase::OnHttpError);
  }

  ~HttpHandlerFunctorBase() override
  {
    HttpHandlerFunctorBase::ReleaseTimer();
    HttpHandlerFunctorBase::ReleaseServer();
  }

  using FunctorInterface::Start;
  bool Start(const std::string& query) override
  {
    if (!m_server || m_timer)
      return false;
    Strong<TimerType> timer = CreateTimer();
    if (!timer)
      return false;
    timer->TickEvent().Subscribe(this, &HttpHandlerFunctorBase::Tick);
    if (!m_server->Request(query) || !timer->Start(kTickPeriodMs)) {
      timer->Stop();
      timer->TickEvent().Unsubscribe(this);
      return false;
    }
    m_timer = std::move(timer);
    OnStarted();
    return true;
  }

  bool Tick(uint64_t elapsedMs) override
  {
    // The events raised inside Process may lead the owner to release this functor and its server.
    Strong<HttpHandlerFunctorBase> keepAlive(this);
    Strong<AbstractServer::IAbstractServer> server = m_server;
    if (!server)
      return false;
    bool goesOn = server->Process(elapsedMs);
    if (!goesOn)
      ReleaseTimer();
    return goesOn;
  }

  // A part of the body; true when the functor keeps the bytes itself. Only derived functors subscribe it.
  virtual bool OnData(const char* data, size_t size) { return true; }
  // The whole body (or what OnData left of it).
  virtual bool OnComplete(const char* data, size_t size) = 0;
  // A transport code of HttpEvents.
  virtual void OnError(int code) = 0;
  // An HTTP code of HttpEvents.
  virtual void OnHttpError(int code) = 0;

  virtual void Stop()
  {
    ReleaseTimer();
    ReleaseServer();
  }

  // Stops the timer, removes the tick subscription and releases the timer.
  virtual void ReleaseTimer()
  {
    Strong<TimerType> timer = std::move(m_timer);
    if (!timer)
      return;
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }

  // Removes every subscription on the server's lists and releases the server.
  virtual void ReleaseServer()
  {
    Strong<AbstractServer::IAbstractServer> server = std::move(m_server);
    if (!server)
      return;
    server->ContentLengthEvent().Unsubscribe(this);
    server->DataEvent().Unsubscribe(this);
    server->CompleteEvent().Unsubscribe(this);
    server->ErrorEvent().Unsubscribe(this);
    server->HttpErrorEvent().Unsubscribe(this);
  }

protected:
  // The view's window timer (the view's CreateTimer); empty when it has none.
  virtual Strong<TimerType> CreateTimer() = 0;
  // Tells the view that the exchange started.
  virtual void OnStarted() = 0;

  const Strong<AbstractServer::IAbstractServer>& GetServer() const { return m_server; }

private:
  Strong<AbstractServer::IAbstractServer> m_server;
  Strong<TimerType> m_timer;  // empty while idle
};

}  // namespace HttpHandler
