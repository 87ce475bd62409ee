// The update commands through the state machine as the page sends them, against nginx on 127.0.0.1 serving
// the patch folder: the patch request (30) and its list kept for the download, the full-version check (500),
// and the initial check's question about an interrupted update (80). The window records the page events;
// the timers run on this thread's main loop, pumped by the tests.
#include "config/ConfigKeys.h"
#include "documents/MultiPatch.h"
#include "documents/PatchServerDocuments.h"
#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/VersionUpdateState.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/MainState.h"
#include "platform/MainLoop.h"
#include "tests/gamebase/GameTree.h"
#include "tests/io/TempFolder.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/support/NginxServer.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Event = std::vector<std::string>;

PatchesTree::UpdateItem Patch(const std::string& to)
{
  PatchesTree::UpdateItem patch;
  patch.m_patchedTo = to;
  patch.m_weight = 1;
  patch.m_dudeVuvodudID = 1;
  patch.m_torrentFile = "torrents/" + to + ".torrent";
  return patch;
}

class UpdateFlowsTest : public testing::Test {
protected:
  void SetUp() override
  {
    Config::LinkKeyTable();
    m_tree.Write("data/game.pak", PatternBytes(50000, 0));
    m_tree.Write("bin/readme.txt", "bin");
    m_tree.WriteVersion(m_tree.Describe(), "1.0.1");

    fs::create_directories(m_server / "patch" / "torrents");
    PatchesTree tree;
    tree.m_oldVersionNumber = "1.0.0";
    tree.m_versions = {{"1.0.1", false, {Patch("1.0.2")}}, {"1.0.2", false, {Patch("1.0.3")}}, {"1.0.3", false, {}}};
    m_server.WriteFile("patch/PatchesHistory.xdb", Xml::WriteDocument(tree));
    m_server.WriteFile("patch/CurrentVersion.xdb", Xml::WriteDocument(CurrentVersion{"1.0.3", "", ""}));
    m_server.WriteFile("patch/torrents/1.0.2.torrent", "torrent 1.0.2");
    m_server.WriteFile("patch/torrents/1.0.3.torrent", "torrent 1.0.3");
    m_nginx.emplace(m_server.Path());
    ASSERT_TRUE(m_nginx->IsReady());

    m_params->m_gameRoot = m_tree.Root();
    m_params->m_gameVersionFile = GameTree::kVersionFile;
    m_params->m_patchesDir = m_tree / "Patches/";
    m_params->m_launcherCfgPath = m_tree / "Profiles/Launcher.cfg";
    m_params->m_hostIP = "127.0.0.1";
    m_params->m_hostPath = "/patch/";
    m_params->m_hostPort = m_nginx->Port();
    m_params->m_hostTimeout = 30000;
    m_params->m_fullVersionConfirmed.Set(false);
  }
  void TearDown() override { m_main = nullptr; }

  bool Command(int32_t code, const std::string& param = " ") { return m_main->OnCommand(code, param); }

  std::optional<Event> FindEvent(const std::string& name) const
  {
    for (const PageCall& call : m_window.m_calls)
      if (call.m_function == "MessageProc" && call.m_args.at(0) == name)
        return call.m_args;
    return std::nullopt;
  }
  // Pumps the main loop until `name` was posted, for at most 10 s; the event with its arguments.
  std::optional<Event> WaitForEvent(const std::string& name)
  {
    for (int i = 0; i < 1000 && !FindEvent(name); ++i)
      platform::RunMainLoopFor(10);
    return FindEvent(name);
  }
  std::vector<std::string> EventNames() const
  {
    std::vector<std::string> names;
    for (const PageCall& call : m_window.m_calls)
      names.push_back(call.m_args.at(0));
    return names;
  }

  GameTree m_tree;
  TempFolder m_server;
  std::optional<TestSupport::NginxServer> m_nginx;
  FakeMainWindow m_window;
  Strong<AppParams> m_params = MakeStrong<AppParams>();
  Strong<MainState> m_main = MakeStrong<MainState>(&m_window, m_params);
};

TEST_F(UpdateFlowsTest, PatchRequestAnswersAndKeepsItsPatchesForTheDownload)
{
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  ASSERT_TRUE(FindEvent("InitialCheck.OnReadyToUpdate"));
  m_window.m_calls.clear();

  ASSERT_TRUE(Command(CommandCode::PatchesRequest));
  EXPECT_EQ(FindEvent("Patching.OnRequest"), (Event{"Patching.OnRequest", "1.0.1"}));
  EXPECT_EQ(WaitForEvent("Patching.OnAnswer"), (Event{"Patching.OnAnswer", "false", "1.0.2", "1.0.3"}));
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"Patching.OnRequest", "Patching.OnAnswer"}));

  // The attribute check replaces the child; the download still finds the list.
  ASSERT_TRUE(Command(CommandCode::CheckAttributesRun, "false"));
  ASSERT_TRUE(WaitForEvent("CheckAttributes.OnSuccessChecking"));
  auto* flow = dynamic_cast<VersionUpdateState*>(m_main->GetSlot(MainState::FlowSlot).Get());
  ASSERT_TRUE(flow);
  ASSERT_TRUE(flow->GetPatchesRequest());
  const Strong<PatchInfos>& patches = flow->GetPatchesRequest()->GetPatches();
  ASSERT_TRUE(patches);
  ASSERT_EQ(patches->m_patches.size(), 2u);
  EXPECT_EQ(patches->m_patches[0]->m_torrent, "torrent 1.0.2");
  EXPECT_EQ(patches->m_patches[1]->m_torrentFile, "torrents/1.0.3.torrent");
}

TEST_F(UpdateFlowsTest, PatchRequestReportsTheServersFailure)
{
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  fs::remove(m_server / "patch" / "torrents" / "1.0.3.torrent");
  ASSERT_TRUE(Command(CommandCode::PatchesRequest));
  EXPECT_EQ(WaitForEvent("Patching.OnLogicError"), (Event{"Patching.OnLogicError", "-4"}));

  m_nginx.reset();
  ASSERT_TRUE(Command(CommandCode::PatchesRequest));
  EXPECT_EQ(WaitForEvent("Patching.OnServerError"), (Event{"Patching.OnServerError", "8"}));
}

TEST_F(UpdateFlowsTest, FullVersionCheck)
{
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  struct Case {
    const char* name;
    bool confirmed;
    bool damage;
    const char* expectedEvent;
    bool confirmedAfter;
  };
  const Case cases[] = {
      // A confirmed installation passes without reading a file, so even a damaged one does.
      {"confirmed", true, true, "CheckFullVersion.OnSuccess", true},
      {"intact", false, false, "CheckFullVersion.OnSuccess", true},
      {"damaged", false, true, "CheckFullVersion.OnComplete", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_window.m_calls.clear();
    m_tree.Write("data/game.pak", c.damage ? PatternBytes(50000, 1) : PatternBytes(50000, 0));
    m_params->m_fullVersionConfirmed.Set(c.confirmed);
    CheckFlags::MinimumCheck() = true;
    ASSERT_TRUE(Command(CommandCode::CheckFullVersion));
    EXPECT_FALSE(CheckFlags::MinimumCheck());
    ASSERT_TRUE(WaitForEvent(c.expectedEvent));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"CheckFullVersion.OnStart", c.expectedEvent}));
    EXPECT_EQ(m_params->m_fullVersionConfirmed.GetBool(), c.confirmedAfter);
  }
}

TEST_F(UpdateFlowsTest, InitialCheckAsksTheServerAboutAnInterruptedUpdate)
{
  auto xdbForm = [](std::vector<std::string> versions) {
    MultiPatch description;
    for (const std::string& version : versions)
      description.m_patches.push_back({version, "Patches/" + version + "/game.version", {"Patches/" + version + ".pak"}});
    return description.Write();
  };
  struct Case {
    const char* name;
    std::string command;
    bool resumed;
  };
  const Case cases[] = {
      {"the history's chain", xdbForm({"1.0.2", "1.0.3"}), true},
      {"a chain the history does not take", xdbForm({"1.0.3"}), false},
      // The text form names the entry's version by the patch file's name.
      {"the text form", "  \"Patches/x/1.0.2\" \"Patches/x/game.version\"", true},
      {"the text form off the history", "  \"Patches/x/1.0.9\" \"Patches/x/game.version\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_window.m_calls.clear();
    m_window.m_handoff.clear();
    m_tree.Write("Patches/patching.cmd", c.command);
    ASSERT_TRUE(Command(CommandCode::InitialCheck));
    EXPECT_TRUE(FindEvent("InitialCheck.OnCheckRequest"));
    if (c.resumed) {
      for (int i = 0; i < 1000 && m_window.m_handoff.empty(); ++i)
        platform::RunMainLoopFor(10);
      EXPECT_EQ(m_window.m_handoff, m_tree / "Patches/patching.cmd");
      EXPECT_FALSE(FindEvent("InitialCheck.OnReadyToUpdate"));
    } else {
      EXPECT_TRUE(WaitForEvent("InitialCheck.OnReadyToUpdate"));
      EXPECT_TRUE(m_window.m_handoff.empty());
    }
  }

  // The server cannot be asked: the update goes on as if nothing was interrupted.
  m_window.m_calls.clear();
  m_nginx.reset();
  m_tree.Write("Patches/patching.cmd", xdbForm({"1.0.2"}));
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_TRUE(WaitForEvent("InitialCheck.OnReadyToUpdate"));
  EXPECT_TRUE(m_window.m_handoff.empty());
}

}  // namespace
