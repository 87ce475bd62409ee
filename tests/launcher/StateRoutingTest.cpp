#include "FakeMainWindow.h"
#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"
#include "launcher/app/AppParams.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/FlowSettings.h"
#include "launcher/main/MainState.h"
#include "launcher/states/SingleState.h"
#include "launcher/repair/VersionRepairState.h"
#include "tests/nstl/CaptureReports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using Log = std::vector<std::string>;

// A state that logs every command it is asked and runs an optional action before answering.
class ProbeState : public IState {
public:
  ProbeState(std::string name, Log* log, bool handles = false, int32_t id = -1)
      : m_name(std::move(name)), m_log(log), m_handles(handles), m_id(id) {}
  ~ProbeState() override
  {
    if (m_onRelease)
      m_onRelease();
    m_log->push_back(m_name + " released");
  }

  bool OnCommand(int32_t code, const std::string& param) override
  {
    m_log->push_back(m_name + " asked " + std::to_string(code));
    if (m_action)
      m_action();
    return m_handles;
  }
  int32_t GetId() const override { return m_id; }

  std::function<void()> m_action;
  std::function<void()> m_onRelease;

private:
  std::string m_name;
  Log* m_log;
  bool m_handles;
  int32_t m_id;
};

// MultiState with its slots open to the test.
class OpenMultiState : public MultiState {
public:
  using MultiState::SetSlot;
};

class OpenSingleState : public SingleState {
public:
  using SingleState::SetChild;
};

// MainState with its slots open to the test.
class OpenMainState : public MainState {
public:
  OpenMainState(IMainWindow* window) : MainState(window, MakeStrong<AppParams>()) {}
  using MainState::SetSlot;
};

TEST(MultiStateWalk, AsksInKeyOrderUntilOneHandles)
{
  Log log;
  Strong<OpenMultiState> root(new OpenMultiState);
  root->SetSlot(3, Strong<IState>(new ProbeState("c", &log)));
  root->SetSlot(1, Strong<IState>(new ProbeState("a", &log)));
  root->SetSlot(2, Strong<IState>(new ProbeState("b", &log, true)));

  EXPECT_TRUE(root->OnCommand(7, " "));
  EXPECT_EQ(log, (Log{"a asked 7", "b asked 7"}));
}

TEST(MultiStateWalk, SkipsChildrenRemovedAndIgnoresChildrenAddedDuringTheWalk)
{
  Log log;
  Strong<OpenMultiState> root(new OpenMultiState);
  Strong<ProbeState> first(new ProbeState("first", &log));
  root->SetSlot(1, first);
  root->SetSlot(2, Strong<IState>(new ProbeState("removed", &log)));
  root->SetSlot(3, Strong<IState>(new ProbeState("last", &log)));
  first->m_action = [&] {
    root->SetSlot(2, nullptr);
    root->SetSlot(5, Strong<IState>(new ProbeState("added", &log)));
  };

  EXPECT_FALSE(root->OnCommand(40, " "));
  EXPECT_EQ(log, (Log{"first asked 40", "removed released", "last asked 40"}));
}

TEST(MultiStateWalk, ChildRemovingItselfLivesUntilItsCallReturns)
{
  Log log;
  Strong<OpenMultiState> root(new OpenMultiState);
  Strong<ProbeState> self(new ProbeState("self", &log));
  ProbeState* raw = self.Get();
  root->SetSlot(1, self);
  self = nullptr;
  raw->m_action = [&] {
    root->SetSlot(1, nullptr);
    log.push_back("still running");
  };
  root->SetSlot(2, Strong<IState>(new ProbeState("next", &log)));

  EXPECT_FALSE(root->OnCommand(1, " "));
  EXPECT_EQ(log, (Log{"self asked 1", "still running", "self released", "next asked 1"}));
}

TEST(MultiStateWalk, FindReturnsTheFirstMatchInKeyOrder)
{
  Log log;
  Strong<OpenMultiState> root(new OpenMultiState);
  Strong<IState> early(new ProbeState("early", &log, false, 345));
  root->SetSlot(4, Strong<IState>(new ProbeState("late", &log, false, 345)));
  root->SetSlot(2, early);

  EXPECT_EQ(root->Find(345), early);
  EXPECT_FALSE(root->Find(123));
}

TEST(SingleStateTest, KeepsItselfAliveWhenTheChildReleasesIt)
{
  Log log;
  Strong<OpenSingleState> parent(new OpenSingleState);
  Strong<ProbeState> child(new ProbeState("child", &log, true, 789));
  parent->SetChild(child);
  EXPECT_EQ(parent->GetId(), 789);
  // The only holder of the parent lets go while its child is being asked.
  child->m_action = [&] { parent = nullptr; };
  child = nullptr;
  SingleState* caller = parent.Get();

  EXPECT_TRUE(caller->OnCommand(30, " "));
  EXPECT_EQ(log, (Log{"child asked 30", "child released"}));
}

TEST(SingleStateTest, WithoutChildHandlesNothing)
{
  Strong<OpenSingleState> state(new OpenSingleState);
  EXPECT_FALSE(state->OnCommand(30, " "));
  EXPECT_EQ(state->GetId(), -1);
  EXPECT_FALSE(state->Find(-1));
}

TEST(MainStateRouting, NewCompositeFlowReplacesTheOldOneBeforeItIsMade)
{
  const struct {
    int32_t m_code;
    std::function<bool(IState*)> m_isNewFlow;
  } cases[] = {
      {CommandCode::FullCheckRun, [](IState* s) { return dynamic_cast<VersionRepairState*>(s) != nullptr; }},
      {CommandCode::ProgressiveMinimumCheckRun, [](IState* s) { return dynamic_cast<VersionRepairState*>(s) != nullptr; }},
  };
  for (const auto& c : cases) {
    Log log;
    FakeMainWindow window;
    Strong<OpenMainState> root(new OpenMainState(&window));
    Strong<ProbeState> old(new ProbeState("old flow", &log));
    // What the slot holds while the old flow goes tells whether the new one was made before it went.
    old->m_onRelease = [&] { log.push_back(root->GetSlot(MainState::FlowSlot) ? "slot taken" : "slot empty"); };
    root->SetSlot(MainState::FlowSlot, old);
    old = nullptr;

    root->OnCommand(c.m_code, " ");
    EXPECT_EQ(log, (Log{"old flow asked " + std::to_string(c.m_code), "slot empty", "old flow released"})) << c.m_code;
    EXPECT_TRUE(c.m_isNewFlow(root->GetSlot(MainState::FlowSlot).Get())) << c.m_code;
  }
}

TEST(MainStateRouting, BreakWithEmptyFlowSlotSucceedsAndTouchesNothing)
{
  Log log;
  FakeMainWindow window;
  Strong<OpenMainState> root(new OpenMainState(&window));
  root->SetSlot(MainState::PrefsSlot, Strong<IState>(new ProbeState("prefs", &log)));

  EXPECT_TRUE(root->OnCommand(CommandCode::AppBreak, " "));
  EXPECT_EQ(log, (Log{"prefs asked 0"}));
  EXPECT_TRUE(root->GetSlot(MainState::PrefsSlot));
  EXPECT_TRUE(window.m_calls.empty());
}

TEST(MainStateRouting, BreakReleasesTheCurrentFlow)
{
  Log log;
  FakeMainWindow window;
  Strong<OpenMainState> root(new OpenMainState(&window));
  root->SetSlot(MainState::FlowSlot, Strong<IState>(new ProbeState("flow", &log)));

  EXPECT_TRUE(root->OnCommand(CommandCode::AppBreak, " "));
  EXPECT_EQ(log, (Log{"flow asked 0", "flow released"}));
  EXPECT_FALSE(root->GetSlot(MainState::FlowSlot));
}

TEST(MainStateRouting, CodesNobodyTakesAreReportedNotSwallowed)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  // Unknown codes, and codes of flows that are not running (the update flow's 30 and 3000, the repair
  // flow's 60, the game's 700).
  for (int32_t code : {-5, 3, 999, 123456, int32_t(CommandCode::PatchesRequest), int32_t(CommandCode::PatchesApply),
                       int32_t(CommandCode::RipRequest), int32_t(CommandCode::GameRun)}) {
    bool handled = true;
    std::string reports = CaptureReports([&] { handled = root->OnCommand(code, " "); });
    EXPECT_FALSE(handled) << code;
    EXPECT_NE(reports.find("Command " + std::to_string(code) + " not handled"), std::string::npos) << code;
  }
  EXPECT_TRUE(window.m_calls.empty());
}

TEST(MainStateRouting, ExitGoesOnToTheWindowWithoutAReport)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  bool handled = true;
  EXPECT_EQ(CaptureReports([&] { handled = root->OnCommand(CommandCode::AppExit, ""); }), "");
  EXPECT_FALSE(handled);
}

TEST(MainStateRouting, LocaleDataNeedsBothParts)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  FlowSettings::LocaleData& data = FlowSettings::GetLocaleData();

  EXPECT_TRUE(root->OnCommand(CommandCode::LocaleSetData, "true|http://cn.example/srvlist.xml"));
  EXPECT_TRUE(data.m_usesChannelServerList);
  EXPECT_EQ(data.m_channelServerListUrl, "http://cn.example/srvlist.xml");

  EXPECT_TRUE(root->OnCommand(CommandCode::LocaleSetData, "0"));
  EXPECT_TRUE(data.m_usesChannelServerList);

  EXPECT_TRUE(root->OnCommand(CommandCode::LocaleSetData, "off|"));
  EXPECT_FALSE(data.m_usesChannelServerList);
  EXPECT_EQ(data.m_channelServerListUrl, "");
}

TEST(MainStateRouting, ReserveChannelRate)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  const struct {
    const char* m_param;
    int32_t m_rate;
  } cases[] = {
      {"true", 200}, {"1:350", 350}, {"on:-5", 0}, {"Enable:0", 0}, {"false:300", 0}, {"0", 0}, {"junk:300", 0},
  };
  for (const auto& c : cases) {
    FlowSettings::ReserveChannelRate() = -1;
    EXPECT_TRUE(root->OnCommand(CommandCode::LauncherReserveDownloadChannel, c.m_param));
    EXPECT_EQ(FlowSettings::ReserveChannelRate(), c.m_rate) << c.m_param;
  }
}

TEST(MainStateRouting, FrameLoadTellsThePageAndReportsUnhandled)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  EXPECT_FALSE(root->OnCommand(CommandCode::FrameLoad, "newsFrame"));
  EXPECT_EQ(window.m_calls, (std::vector<PageCall>{{"MessageProc", {"Launcher.OnFrameLoad", "newsFrame"}}}));
}

// Runs the command in a fresh folder with PATH limited to it, so that only a tool placed there is found.
class DiagnosticToolTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_folder = std::filesystem::temp_directory_path() / ("kr-diag-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
    m_oldFolder = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    m_oldPath = getenv("PATH");
    setenv("PATH", m_folder.c_str(), 1);
  }
  void TearDown() override
  {
    setenv("PATH", m_oldPath.c_str(), 1);
    std::filesystem::current_path(m_oldFolder);
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_oldFolder;
  std::string m_oldPath;
};

TEST(MainStateRouting, SkipPlayDockStoresTheTimeStamp)
{
  Config::LinkKeyTable();
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  EXPECT_TRUE(root->OnCommand(CommandCode::SkipSysPD, "1700000123"));
  EXPECT_EQ(GlobalRegistrator::Instance().GetValue("sys_pd_skip_date").AsInt64(), 1700000123);
}

TEST_F(DiagnosticToolTest, MissingToolReportsTheSystemErrorToThePage)
{
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));
  EXPECT_FALSE(root->OnCommand(CommandCode::RunKRdiag, " "));
  ASSERT_EQ(window.m_calls.size(), 1u);
  EXPECT_EQ(window.m_calls[0].m_args.at(0), "Launcher.OnKRdiagRunError");
  EXPECT_FALSE(window.m_calls[0].m_args.at(1).empty());
  EXPECT_EQ(window.m_minimized, 0);
}

TEST_F(DiagnosticToolTest, ToolInTheWorkingFolderStartsAndTheWindowMinimises)
{
  std::filesystem::path marker = m_folder / "started";
  {
    std::ofstream tool(m_folder / "KRdiag.exe");
    tool << "#!/bin/sh\n/usr/bin/touch '" << marker.string() << "'\n";
  }
  std::filesystem::permissions(m_folder / "KRdiag.exe", std::filesystem::perms::owner_all);
  FakeMainWindow window;
  Strong<MainState> root(new MainState(&window, MakeStrong<AppParams>()));

  EXPECT_TRUE(root->OnCommand(CommandCode::RunKRdiag, " "));
  EXPECT_EQ(window.m_minimized, 1);
  EXPECT_TRUE(window.m_calls.empty());
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
    usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace
