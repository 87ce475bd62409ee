#include "net/HttpHandlerFunctorBase.h"

#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "net/FetchServers.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The state framework's own types fit the base.
static_assert(HttpHandler::TickedFunctorInterface<AbstractFunctor::IAbstractFunctor>);
static_assert(HttpHandler::PacingTimer<Timer>);

using namespace std::chrono_literals;
using Log = std::vector<std::string>;
using TestSupport::ScriptedServer;

namespace {

// Stand-ins for the framework's functor interface and window timer: the test ticks the timer itself.
class FunctorInterface : public RefCounter {
public:
  virtual bool Start(const std::string&) { return true; }
  virtual bool Start() { return true; }
  virtual bool Tick(uint64_t elapsedMs) = 0;
};

class ManualTimer : public RefCounter {
public:
  bool Start(uint32_t periodMs)
  {
    if (m_running || !m_canStart)
      return false;
    m_running = true;
    m_periodMs = periodMs;
    return true;
  }
  bool Stop()
  {
    m_running = false;
    return true;
  }
  EventList<bool(uint64_t)>& TickEvent() { return m_tickEvent; }

  bool m_canStart = true;
  bool m_running = false;
  uint32_t m_periodMs = 0;

private:
  EventList<bool(uint64_t)> m_tickEvent;
};

using FunctorBase = HttpHandler::HttpHandlerFunctorBase<FunctorInterface, ManualTimer>;

// Reports to a log where a real functor reports to its view.
class FetchFunctor : public FunctorBase {
public:
  FetchFunctor(Strong<AbstractServer::IAbstractServer> server, Strong<ManualTimer> viewTimer, Log* view)
      : FunctorBase(std::move(server)), m_viewTimer(std::move(viewTimer)), m_view(view) {}

  bool OnComplete(const char* data, size_t size) override
  {
    Stop();
    Report("complete " + std::string(data, size));
    return false;
  }
  void OnError(int code) override
  {
    if (m_stopOnError)
      Stop();
    Report("error " + std::to_string(code));
  }
  void OnHttpError(int code) override
  {
    Stop();
    Report("http " + std::to_string(code));
  }

  bool m_stopOnError = true;
  std::function<void()> m_afterReport;  // what the owner does on the view's event

protected:
  Strong<ManualTimer> CreateTimer() override { return m_viewTimer; }
  void OnStarted() override { m_view->push_back("started"); }

private:
  void Report(std::string event)
  {
    m_view->push_back(std::move(event));
    if (m_afterReport)
      m_afterReport();
  }

  Strong<ManualTimer> m_viewTimer;
  Log* m_view;
};

struct Flow {
  Strong<ManualTimer> timer = MakeStrong<ManualTimer>();
  Strong<AbstractServer::IAbstractServer> server;
  Strong<FetchFunctor> functor;
  Log view;

  explicit Flow(uint16_t port, int32_t timeout = 30000)
      : server(MakeStrong<GOverrideServer::HttpGlobalOverrideClient>(ServerConfig{"127.0.0.1", "/cfg/", port, timeout})),
        functor(MakeStrong<FetchFunctor>(server, timer, &view))
  {
  }

  // Ticks like the window timer while it runs, with 10 ms between ticks.
  void TickWhileRunning()
  {
    for (int i = 0; i < 20000 && timer->m_running; ++i) {
      std::this_thread::sleep_for(1ms);
      timer->TickEvent().Raise(10);
    }
  }

  // Nothing of the functor is left on the timer or the server.
  void ExpectReleased()
  {
    EXPECT_FALSE(timer->m_running);
    EXPECT_FALSE(timer->TickEvent().Unsubscribe(functor.Get()));
    EXPECT_EQ(server->StrongCount(), 1);  // the test's own reference
    EXPECT_FALSE(server->CompleteEvent().Unsubscribe(functor.Get()));
    EXPECT_FALSE(server->ErrorEvent().Unsubscribe(functor.Get()));
    EXPECT_FALSE(server->HttpErrorEvent().Unsubscribe(functor.Get()));
  }
};

TEST(HttpHandlerFunctorTest, StartRequestsTicksAndStopsOnTheOutcome)
{
  struct Case {
    const char* name;
    std::string response;
    std::string outcome;
  };
  const Case cases[] = {
      {"complete", "HTTP/1.0 200 OK\r\n\r\n[settings]", "complete [settings]"},
      {"HTTP error", "HTTP/1.0 404 Not Found\r\n\r\n", "http -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server({ScriptedServer::Send(c.response)});
    Flow flow(server.Port());
    EXPECT_TRUE(flow.functor->Start("GlobalCFG.xdb"));
    EXPECT_TRUE(flow.timer->m_running);
    EXPECT_EQ(flow.timer->m_periodMs, 10u);
    EXPECT_FALSE(flow.functor->Start("again"));  // one exchange at a time
    flow.TickWhileRunning();
    EXPECT_EQ(flow.view, (Log{"started", c.outcome}));
    EXPECT_TRUE(server.Requests().at(0).starts_with("GET /cfg/GlobalCFG.xdb HTTP/1.0\r\n"));
    flow.ExpectReleased();
    EXPECT_FALSE(flow.functor->Start("after stop"));  // the server is gone
  }
}

TEST(HttpHandlerFunctorTest, ATimerThatCannotStartIsNotKept)
{
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 200 OK\r\n\r\nx")});
  Flow flow(server.Port());
  flow.timer->m_canStart = false;
  EXPECT_FALSE(flow.functor->Start("file"));
  EXPECT_TRUE(flow.view.empty());
  EXPECT_FALSE(flow.timer->TickEvent().Unsubscribe(flow.functor.Get()));
  flow.timer->m_canStart = true;
  EXPECT_TRUE(flow.functor->Start("file"));
  flow.TickWhileRunning();
  EXPECT_EQ(flow.view, (Log{"started", "complete x"}));
}

TEST(HttpHandlerFunctorTest, NoServerNoStart)
{
  Strong<ManualTimer> timer = MakeStrong<ManualTimer>();
  Log view;
  Strong<FetchFunctor> functor = MakeStrong<FetchFunctor>(nullptr, timer, &view);
  EXPECT_FALSE(functor->Start("file"));
  EXPECT_FALSE(timer->m_running);
  EXPECT_TRUE(view.empty());
}

TEST(HttpHandlerFunctorTest, TickReleasesTheTimerOnceProcessFails)
{
  ScriptedServer server({ScriptedServer::Hold()});
  Flow flow(server.Port(), 200);
  flow.functor->m_stopOnError = false;
  EXPECT_TRUE(flow.functor->Start("file"));
  flow.TickWhileRunning();
  EXPECT_EQ(flow.view, (Log{"started", "error 9"}));
  EXPECT_FALSE(flow.timer->m_running);
  EXPECT_FALSE(flow.timer->TickEvent().Unsubscribe(flow.functor.Get()));
  EXPECT_EQ(flow.server->StrongCount(), 2);  // the functor keeps its server until it stops
}

TEST(HttpHandlerFunctorTest, TheOwnerMayReleaseTheFunctorFromTheViewsEvent)
{
  ScriptedServer server({ScriptedServer::Send("HTTP/1.0 500 Internal Server Error\r\n\r\n")});
  Flow flow(server.Port());
  Weak<FetchFunctor> watch(flow.functor);
  flow.functor->m_afterReport = [&] { flow.functor.Reset(); };
  EXPECT_TRUE(flow.functor->Start("file"));
  flow.TickWhileRunning();
  EXPECT_EQ(flow.view, (Log{"started", "http -5"}));
  EXPECT_FALSE(watch.IsValid());
  EXPECT_EQ(flow.server->StrongCount(), 1);
}

TEST(HttpHandlerFunctorTest, DestructionReleasesTimerAndServer)
{
  ScriptedServer server({ScriptedServer::Hold()});
  Flow flow(server.Port());
  EXPECT_TRUE(flow.functor->Start("file"));
  flow.timer->TickEvent().Raise(10);
  flow.functor.Reset();
  EXPECT_FALSE(flow.timer->m_running);
  EXPECT_EQ(flow.server->StrongCount(), 1);
}

}  // namespace
