// The check flows driven through MainState as the page drives them; the page events are recorded by the
// fake window. The timers run on this thread's main loop, pumped by the tests.
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/CheckingServer.h"
#include "launcher/checks/FullCheckState.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "platform/MainLoop.h"
#include "tests/support/ImmutableFile.h"
#include "tests/support/LauncherFlowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class CheckFlowsTest : public LauncherFlowTest {
protected:
  void SetUp() override
  {
    DownloadFlags::ProgressiveDownload() = false;
    CheckFlags::MinimumCheck() = false;
    CheckFlags::FullCheckStop() = false;
    m_checkingServerFactory = GetCheckingServerFactory();

    m_tree.Write("readme.txt", "read me");
    m_tree.Write("data/big.pak", PatternBytes(200000));
    m_tree.Write("data/small.txt", "small");
    m_tree.Write("Personal/global.cfg", "x=1");
    m_folders = m_tree.Describe();
  }

  void TearDown() override
  {
    LauncherFlowTest::TearDown();
    SetCheckingServerFactory(m_checkingServerFactory);
    DownloadFlags::ProgressiveDownload() = false;
  }

  std::vector<Strong<Game::GameFolder>> m_folders;
  CheckingServerFactory m_checkingServerFactory = nullptr;
};

// ---- Fast check (40) ----

TEST_F(CheckFlowsTest, FastCheckReportsAnIntactInstallation)
{
  m_tree.WriteVersion(m_folders);
  EXPECT_TRUE(Command(CommandCode::FastCheckRun));
  ASSERT_TRUE(WaitForEvent("FastCheck.OnSuccess"));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"FastCheck.Run", "FastCheck.OnSuccess"}));
}

TEST_F(CheckFlowsTest, FastCheckReportsADamagedInstallation)
{
  m_tree.WriteVersion(m_folders);
  m_tree.Write("data/small.txt", "SMALL");
  EXPECT_TRUE(Command(CommandCode::FastCheckRun));
  ASSERT_TRUE(WaitForEvent("FastCheck.OnFail"));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"FastCheck.Run", "FastCheck.OnFail"}));
}

TEST_F(CheckFlowsTest, FastCheckWithProgressiveDownloadSkipsUnmarkedFiles)
{
  RecordOf(m_folders, "data/", "big.pak").m_flags = Game::Content::kFullHash;
  m_tree.WriteVersion(m_folders);
  fs::remove(m_tree / "data/big.pak");
  DownloadFlags::ProgressiveDownload() = true;
  EXPECT_TRUE(Command(CommandCode::FastCheckRun));
  EXPECT_TRUE(WaitForEvent("FastCheck.OnSuccess"));
}

TEST_F(CheckFlowsTest, FastCheckWithoutAVersionFileDoesNotStart)
{
  EXPECT_FALSE(Command(CommandCode::FastCheckRun));
  EXPECT_TRUE(PageEvents().empty());
  EXPECT_FALSE(m_main->GetSlot(MainState::FlowSlot));
}

// ---- Initial check (80) ----

TEST_F(CheckFlowsTest, InitialCheckWithoutVersionFileAsksForRepair)
{
  EXPECT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"InitialCheck.OnNeedRepair"}));
}

TEST_F(CheckFlowsTest, InitialCheckWithNothingToResumeIsReadyToUpdate)
{
  m_tree.WriteVersion(m_folders);
  const std::string multiPatch =
      "  \"" + (m_tree / "Patches/1.2.4/ver_1.2.3_1.2.4.patch") + "\" \"" + (m_tree / "Patches/1.2.4/game.version") + "\"";
  const std::string garbage = "neither form of a multi-patch description";
  for (const char* content : {static_cast<const char*>(nullptr), garbage.c_str(), multiPatch.c_str()}) {
    SCOPED_TRACE(content ? content : "no patching.cmd");
    m_window.m_calls.clear();
    if (content)
      m_tree.Write("Patches/patching.cmd", content);
    // With no server client plugged in, a valid description cannot be confirmed either.
    SetCheckingServerFactory(nullptr);
    EXPECT_TRUE(Command(CommandCode::InitialCheck));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"InitialCheck.OnReadyToUpdate"}));
  }
  EXPECT_TRUE(m_main->Find(StateId::InitialCheck));
}

TEST_F(CheckFlowsTest, InitialCheckNeedsTheLauncherSettingsPath)
{
  m_params->m_launcherCfgPath.clear();
  EXPECT_FALSE(Command(CommandCode::InitialCheck));
  EXPECT_TRUE(PageEvents().empty());
}

// A checking client that answers as told on its first tick.
class ScriptedCheckingServer : public ICheckingServer {
public:
  bool Request() override { return true; }
  bool Process(uint64_t) override
  {
    Strong<ScriptedCheckingServer> keepAlive(this);
    if (s_consistent)
      m_consistent.Raise();
    else
      m_inconsistent.Raise();
    return true;
  }
  static Strong<ICheckingServer> Make(const AppParams&, const std::vector<std::string>& sequence)
  {
    s_sequence = sequence;
    return MakeStrong<ScriptedCheckingServer>();
  }
  static inline bool s_consistent = false;
  static inline std::vector<std::string> s_sequence;
};

TEST_F(CheckFlowsTest, InitialCheckAsksTheServerAndResumesAConfirmedChain)
{
  m_tree.WriteVersion(m_folders, "1.2.3");
  m_tree.Write("Patches/patching.cmd", "  \"" + (m_tree / "Patches/a/ver_1.2.3_1.2.4.patch") + "\" \"" +
                                           (m_tree / "Patches/a/game.version") + "\"");
  SetCheckingServerFactory(&ScriptedCheckingServer::Make);
  for (bool consistent : {false, true}) {
    SCOPED_TRACE(consistent);
    m_window.m_calls.clear();
    ScriptedCheckingServer::s_consistent = consistent;
    EXPECT_TRUE(Command(CommandCode::InitialCheck));
    EXPECT_EQ(ScriptedCheckingServer::s_sequence, (std::vector<std::string>{"1.2.3", "ver_1.2.3_1.2.4.patch"}));
    if (consistent) {
      for (int i = 0; i < 100 && m_window.m_handoff.empty(); ++i)
        Platform::RunMainLoopFor(10);
      EXPECT_EQ(m_window.m_handoff, std::vector<std::string>{m_tree / "Patches/patching.cmd"});
      EXPECT_EQ(EventNames(), (std::vector<std::string>{"InitialCheck.OnCheckRequest"}));
    } else {
      EXPECT_TRUE(WaitForEvent("InitialCheck.OnReadyToUpdate"));
      EXPECT_EQ(EventNames(), (std::vector<std::string>{"InitialCheck.OnCheckRequest", "InitialCheck.OnReadyToUpdate"}));
    }
  }
}

// ---- Attribute check (45) ----

bool OwnerMayWrite(const std::string& path)
{
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

TEST_F(CheckFlowsTest, AttributeCheckMakesReadOnlyFilesWritableSilently)
{
  m_tree.WriteVersion(m_folders);
  fs::permissions(m_tree / "data/big.pak", fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(m_tree / "Personal/global.cfg", fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  for (const char* walk : {"false", "true"}) {
    SCOPED_TRACE(walk);
    m_window.m_calls.clear();
    EXPECT_TRUE(Command(CommandCode::CheckAttributesRun, walk));
    ASSERT_TRUE(WaitForEvent("CheckAttributes.OnSuccessChecking"));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"CheckAttributes.OnStartChecking", "CheckAttributes.OnSuccessChecking"}));
  }
  EXPECT_TRUE(OwnerMayWrite(m_tree / "data/big.pak"));
  EXPECT_TRUE(OwnerMayWrite(m_tree / "Personal/global.cfg"));
}

TEST_F(CheckFlowsTest, AttributeCheckReportsTheFoldersOfFilesThatStayReadOnly)
{
  m_tree.WriteVersion(m_folders);
  const std::vector<std::string> locked = {m_tree / "data/small.txt", m_tree / "Personal/global.cfg"};
  for (const std::string& path : locked) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    if (!SetImmutable(path, true))
      GTEST_SKIP() << "cannot make a file immutable here (needs CAP_LINUX_IMMUTABLE)";
  }
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_TRUE(Command(CommandCode::CheckAttributesRun, "true"));
  EXPECT_TRUE(WaitForEvent("CheckAttributes.OnFailedChecking_ResetAttrError"));
  EXPECT_TRUE(Command(CommandCode::CheckAttributesRun, "false"));
  Platform::RunMainLoopFor(1100);
  for (const std::string& path : locked)
    SetImmutable(path, false);
  const std::vector<Event> events = PageEvents();
  ASSERT_EQ(events.size(), 5u);
  // The full walk goes over the folders in file order, the quick list over "Personal/" only.
  EXPECT_EQ(events[2], (std::vector<std::string>{"CheckAttributes.OnFailedChecking_ResetAttrError",
                                                 m_tree / "Personal/", m_tree / "data/"}));
  EXPECT_EQ(events[4], (std::vector<std::string>{"CheckAttributes.OnFailedChecking_ResetAttrError", m_tree / "Personal/"}));
}

TEST_F(CheckFlowsTest, SecondAttributeCheckReplacesTheRunningOne)
{
  m_tree.WriteVersion(m_folders);
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_TRUE(Command(CommandCode::CheckAttributesRun, "true"));
  EXPECT_TRUE(Command(CommandCode::CheckAttributesRun, "true"));
  ASSERT_TRUE(WaitForEvent("CheckAttributes.OnSuccessChecking"));
  Platform::RunMainLoopFor(1100);
  const std::vector<std::string> names = EventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "CheckAttributes.OnStartChecking"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "CheckAttributes.OnSuccessChecking"), 1);
}

// ---- Full check (50, 501, 502) ----

TEST_F(CheckFlowsTest, FullCheckOfAnIntactInstallationConfirmsTheFullVersion)
{
  m_tree.WriteVersion(m_folders);
  EXPECT_TRUE(Command(CommandCode::FullCheckRun));
  ASSERT_TRUE(WaitForEvent("FullCheck.OnSuccess"));
  const std::vector<Event> events = PageEvents();
  EXPECT_EQ(events.front(), (std::vector<std::string>{"FullCheck.OnStart"}));
  EXPECT_EQ(events[events.size() - 2], (std::vector<std::string>{"FullCheck.OnProgress", "100"}));
  EXPECT_TRUE(m_params->m_fullVersionConfirmed.GetBool());
}

TEST_F(CheckFlowsTest, FullCheckListsDamagedAndMissingFilesInGroupsOfFour)
{
  // Size and quick hash still match: only the full hash, which the full check always verifies, differs.
  RecordOf(m_folders, "data/", "big.pak").m_flags = 0;
  m_tree.WriteVersion(m_folders);
  m_tree.ChangeByte("data/big.pak", 100000);
  fs::remove(m_tree / "data/small.txt");
  m_params->m_fullVersionConfirmed.Set(true);
  EXPECT_TRUE(Command(CommandCode::FullCheckRun));
  ASSERT_TRUE(WaitForEvent("FullCheck.OnComplete"));
  const Event event = PageEvents().back();
  ASSERT_EQ(event.size(), 9u);
  EXPECT_EQ(event[0], "FullCheck.OnComplete");
  std::set<std::vector<std::string>> files;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(event[1 + 4 * i + 3], std::to_string(i));
    files.insert({event[1 + 4 * i], event[2 + 4 * i], event[3 + 4 * i]});
  }
  EXPECT_EQ(files, (std::set<std::vector<std::string>>{{"data/big.pak", "200000", "5"}, {"data/small.txt", "5", "3"}}));
  EXPECT_FALSE(m_params->m_fullVersionConfirmed.GetBool());
  Strong<IState> state = m_main->Find(StateId::FullCheck);
  ASSERT_TRUE(state);
  Strong<Game::Rip> rip = static_cast<FullCheckState*>(state.Get())->GetFunctor()->GetRip();
  ASSERT_TRUE(rip);
  EXPECT_EQ(rip->m_files.size(), 2u);
}

TEST_F(CheckFlowsTest, FullCheckWithoutVersionFileTellsThePage)
{
  EXPECT_FALSE(Command(CommandCode::FullCheckRun));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"FullCheck.OnFailGameVersion"}));
}

TEST_F(CheckFlowsTest, VersionThatFailedToLoadIsLoadedOnTheNextRequestAndThenKept)
{
  EXPECT_FALSE(Command(CommandCode::FullCheckRun));
  m_tree.WriteVersion(m_folders, "1.2.3");
  EXPECT_TRUE(Command(CommandCode::FullCheckRun));
  ASSERT_TRUE(WaitForEvent("FullCheck.OnSuccess"));
  const Strong<Game::IGameVersion> loaded = m_params->GetGameVersion();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetVersion(), "1.2.3");
  // The installed version is read once per run: a file written later does not replace it.
  m_tree.WriteVersion(m_folders, "1.2.4");
  EXPECT_EQ(m_params->GetGameVersion(), loaded);
  EXPECT_EQ(m_params->GetGameVersion()->GetVersion(), "1.2.3");
}

TEST_F(CheckFlowsTest, ExitStopsTheFullCheckAndPassesOn)
{
  for (int i = 0; i < 16; ++i)
    m_tree.Write("data/pack" + std::to_string(i) + ".pak", PatternBytes(4 * 1024 * 1024, i));
  m_tree.WriteVersion(m_tree.Describe());
  m_params->m_fullVersionConfirmed.Set(true);
  EXPECT_TRUE(Command(CommandCode::FullCheckRun));
  Strong<IState> state = m_main->Find(StateId::FullCheck);
  ASSERT_TRUE(state);
  // The exit command stops the workers, releases the check (waiting for its worker) and is not claimed.
  EXPECT_FALSE(Command(CommandCode::AppExit));
  EXPECT_TRUE(CheckFlags::FullCheckStop());
  EXPECT_FALSE(static_cast<FullCheckState*>(state.Get())->GetFunctor());
  Platform::RunMainLoopFor(600);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"FullCheck.OnStart"}));
  EXPECT_FALSE(m_params->m_fullVersionConfirmed.GetBool());
}

TEST_F(CheckFlowsTest, MinimumCheckConfirmsOnlyWhatWasAlreadyConfirmed)
{
  // Unmarked files are not checked by a minimum check (but count for progress).
  RecordOf(m_folders, "data/", "big.pak").m_flags = Game::Content::kFullHash;
  m_tree.WriteVersion(m_folders);
  fs::remove(m_tree / "data/big.pak");
  DownloadFlags::ProgressiveDownload() = true;
  struct Row {
    int32_t code;
    bool confirmedBefore;
    const char* outcome;
    bool confirmedAfter;
  };
  const Row rows[] = {
      {CommandCode::ProgressiveMinimumCheckRun, false, "FullCheck.OnSuccess", false},
      {CommandCode::ProgressiveMinimumCheckRun, true, "FullCheck.OnSuccess", true},
      {CommandCode::ProgressiveFullCheckRun, true, "FullCheck.OnComplete", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    SCOPED_TRACE(row.confirmedBefore);
    m_window.m_calls.clear();
    m_params->m_fullVersionConfirmed.Set(row.confirmedBefore);
    EXPECT_TRUE(Command(row.code));
    EXPECT_EQ(CheckFlags::MinimumCheck(), row.code == CommandCode::ProgressiveMinimumCheckRun);
    ASSERT_TRUE(WaitForEvent(row.outcome));
    EXPECT_EQ(PageEvents()[PageEvents().size() - 2], (std::vector<std::string>{"FullCheck.OnProgress", "100"}));
    EXPECT_EQ(m_params->m_fullVersionConfirmed.GetBool(), row.confirmedAfter);
  }
}

}  // namespace
