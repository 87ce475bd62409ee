// The update commands through the state machine as the page sends them, against nginx on 127.0.0.1 serving
// the patch folder: the patch request (30) and its list kept for the download, the full-version check (500),
// and the initial check's question about an interrupted update (80). The window records the page events;
// the timers run on this thread's main loop, pumped by the tests.
#include "documents/MultiPatch.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/update/VersionUpdateState.h"
#include "launcher/states/CommandCodes.h"
#include "platform/MainLoop.h"
#include "tests/support/PatchServerFlowTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class UpdateFlowsTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    m_tree.Write("data/game.pak", PatternBytes(50000, 0));
    m_tree.Write("bin/readme.txt", "bin");
    m_tree.WriteVersion(m_tree.Describe(), "1.0.1");
    m_server.WriteFile("patch/torrents/1.0.2.torrent", "torrent 1.0.2");
    m_server.WriteFile("patch/torrents/1.0.3.torrent", "torrent 1.0.3");
  }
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
        Platform::RunMainLoopFor(10);
      EXPECT_EQ(m_window.m_handoff, std::vector<std::string>{m_tree / "Patches/patching.cmd"});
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
