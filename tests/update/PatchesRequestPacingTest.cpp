// The patch request's pacing: the server's outcome reaches the page one per tick, never sooner than 1500 ms
// after the request started or the previous delivery. The ticks are driven with explicit elapsed times and
// the server is a stand-in that reports when the test says.
#include "config/ConfigKeys.h"
#include "config/GlobalVar.h"
#include "launcher/states/TimerKeys.h"
#include "launcher/update/PatchesRequestFunctor.h"
#include "net/HttpEvents.h"
#include "net/PatchServerValues.h"
#include "tests/launcher/FakeMainWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Call = std::vector<std::string>;

// Reports what the test scripted once its clock (the sum of the elapsed times) reaches `m_at`.
class ScriptedPatchServer : public IPatchServer {
public:
  using Action = std::function<bool(ScriptedPatchServer&)>;  // raises an event; returns Process's result

  bool Request() override { return true; }
  bool Process(uint64_t elapsedMs) override
  {
    Strong<ScriptedPatchServer> keepAlive(this);
    ++m_processCalls;
    m_clock += elapsedMs;
    if (m_action && m_clock >= m_at)
      return std::exchange(m_action, nullptr)(*this);
    return true;
  }

  void RaisePatches(std::vector<std::string> targets, bool isOld)
  {
    Strong<PatchInfos> patches = MakeStrong<PatchInfos>();
    for (std::string& target : targets)
      patches->m_patches.push_back(MakeStrong<PatchInfo>(target, PatchInfo::kRoutePatch, target + ".torrent", "t"));
    m_patches.Raise(patches, isOld);
  }
  void RaiseFinished() { m_finished.Raise(); }
  void RaiseLauncherUpdate() { m_launcherUpdate.Raise(); }
  void RaiseError(int code) { m_error.Raise(code); }
  void RaiseHttpError(int code) { m_httpError.Raise(code); }

  uint64_t m_at = 0;
  Action m_action;
  uint64_t m_clock = 0;
  int m_processCalls = 0;
};

GlobalVar g_prepatchReady("prepatch_ready");

// The view's timer is the test's: its ticks are raised by hand with the elapsed time the test chooses, and
// they reach the functor only while it keeps its subscription.
class ManualTimerView : public PatchesRequestView {
public:
  using PatchesRequestView::PatchesRequestView;
  Strong<Timer> CreateTimer() override { return m_timer; }
  void Tick(uint64_t elapsedMs) { m_timer->TickEvent().Raise(elapsedMs); }

  Strong<Timer> m_timer = MakeStrong<Timer>(TimerKey::PatchesRequest, nullptr);
};

class PatchesRequestPacingTest : public testing::Test {
protected:
  void SetUp() override
  {
    Config::LinkKeyTable();
    g_prepatchReady.Set("");
    PatchServerValues::PrepatchAvailable() = false;
    PatchServerValues::PrepatchTarget().clear();
  }
  void TearDown() override { PatchServerValues::PrepatchAvailable() = false; }

  std::vector<Call> Events() const
  {
    std::vector<Call> events;
    for (const PageCall& call : m_window.m_calls)
      events.push_back(call.m_args);
    return events;
  }

  FakeMainWindow m_window;
};

TEST_F(PatchesRequestPacingTest, DeliversEachOutcomeAtItsTime)
{
  using Server = ScriptedPatchServer;
  struct Case {
    const char* name;
    uint64_t at;  // when the server reports, ms after the start
    Server::Action action;
    uint64_t deliveredAt;
    Call expected;
    bool advancePatchAvailable = false;
  };
  const Case cases[] = {
      {"an answer within 50 ms waits for 1.5 s", 50, [](Server& s) { s.RaiseFinished(); return true; }, 1500,
       {"Patching.OnResponse", "false"}},
      {"an advance patch set beyond the downloaded one", 50, [](Server& s) { s.RaiseFinished(); return true; }, 1500,
       {"Patching.OnResponse", "true"}, true},
      {"one patch", 200, [](Server& s) { s.RaisePatches({"1.0.2"}, false); return true; }, 1500,
       {"Patching.OnAnswer", "false", "1.0.2"}},
      {"a too old installation", 200, [](Server& s) { s.RaisePatches({"1.0.2", "1.0.3"}, true); return true; }, 1500,
       {"Patching.OnAnswer", "true", "1.0.2", "1.0.3"}},
      {"an empty patch list", 200, [](Server& s) { s.RaisePatches({}, false); return true; }, 1500,
       {"Patching.OnLogicError", "-3"}},
      {"a refused connection still waits for 1.5 s", 10,
       [](Server& s) { s.RaiseError(HttpEvents::kConnectRefused); return false; }, 1500, {"Patching.OnServerError", "8"}},
      {"a late launcher update comes on the next tick", 1600, [](Server& s) { s.RaiseLauncherUpdate(); return true; },
       1600, {"Patching.OnUpdateLauncher"}},
      {"a time-out after 30 s of silence comes on the next tick", 30010,
       [](Server& s) { s.RaiseError(HttpEvents::kTimedOut); return false; }, 30010, {"Patching.OnServerError", "9"}},
      {"no route", 2000, [](Server& s) { s.RaiseHttpError(HttpEvents::kNoRoute); return true; }, 2000,
       {"Patching.OnLogicError", "-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_window.m_calls.clear();
    PatchServerValues::PrepatchAvailable() = c.advancePatchAvailable;
    PatchServerValues::PrepatchTarget() = "1.0.4";
    Strong<Server> server = MakeStrong<Server>();
    server->m_at = c.at;
    server->m_action = c.action;
    Strong<ManualTimerView> view = MakeStrong<ManualTimerView>(&m_window);
    Strong<PatchesRequestFunctor> functor = MakeStrong<PatchesRequestFunctor>(view, server, "1.0.1");
    ASSERT_TRUE(functor->Start());
    EXPECT_FALSE(view->m_timer->IsStopped());
    EXPECT_EQ(Events(), (std::vector<Call>{Call{"Patching.OnRequest", "1.0.1"}}));
    EXPECT_EQ(m_window.m_title, "1.0.1");

    std::optional<uint64_t> deliveredAt;
    for (uint64_t now = 10; now <= c.deliveredAt + 3000 && !deliveredAt; now += 10) {
      view->Tick(10);
      if (m_window.m_calls.size() > 1)
        deliveredAt = now;
    }
    EXPECT_EQ(deliveredAt, c.deliveredAt);
    ASSERT_EQ(m_window.m_calls.size(), 2u);
    EXPECT_EQ(m_window.m_calls[1].m_args, c.expected);

    // The delivery ended the request: the timer is stopped, the server no longer asked, nothing more is told,
    // and the request does not start again.
    EXPECT_TRUE(view->m_timer->IsStopped());
    const int processCalls = server->m_processCalls;
    for (int i = 0; i < 300; ++i)
      view->Tick(10);
    EXPECT_EQ(server->m_processCalls, processCalls);
    EXPECT_EQ(m_window.m_calls.size(), 2u);
    EXPECT_FALSE(functor->Start());
  }
}

TEST_F(PatchesRequestPacingTest, KeepsThePatchesForTheDownload)
{
  Strong<ScriptedPatchServer> server = MakeStrong<ScriptedPatchServer>();
  server->m_action = [](ScriptedPatchServer& s) { s.RaisePatches({"1.0.2", "1.0.3"}, false); return true; };
  Strong<ManualTimerView> view = MakeStrong<ManualTimerView>(&m_window);
  Strong<PatchesRequestFunctor> functor = MakeStrong<PatchesRequestFunctor>(view, server, "1.0.1");
  EXPECT_FALSE(functor->GetPatches());
  ASSERT_TRUE(functor->Start());
  view->Tick(1500);
  ASSERT_TRUE(functor->GetPatches());
  ASSERT_EQ(functor->GetPatches()->m_patches.size(), 2u);
  EXPECT_EQ(functor->GetPatches()->m_patches[1]->m_torrentFile, "1.0.3.torrent");
}

}  // namespace
