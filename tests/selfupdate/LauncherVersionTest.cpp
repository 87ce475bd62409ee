// The launcher's own version against the server's "launcherVersion" through the patch request (30), as the
// page sends it, against nginx: a launcher the server names goes on to the game; another updates itself.
#include "documents/PatchServerDocuments.h"
#include "launcher/app/LauncherVersion.h"
#include "launcher/states/CommandCodes.h"
#include "tests/support/PatchServerFlowTest.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LauncherVersionTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    m_tree.Write("data/game.pak", PatternBytes(1000, 0));
    m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
  }
};

TEST_F(LauncherVersionTest, OnlyALauncherOfAnotherVersionThanTheServersUpdatesItself)
{
  struct Case {
    std::string serverLauncherVersion;
    const char* event;
    const char* notExpected;
  };
  const Case cases[] = {
      {std::string(LauncherVersion::OfThisBuild()), "Patching.OnResponse", "Patching.OnUpdateLauncher"},
      {std::string(LauncherVersion::OfThisBuild()) + ".1", "Patching.OnUpdateLauncher", "Patching.OnResponse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverLauncherVersion);
    WriteBytes(m_server / "patch/CurrentVersion.xdb",
               Xml::WriteDocument(CurrentVersion{"1.0.3", "", c.serverLauncherVersion}));
    ASSERT_TRUE(Command(CommandCode::InitialCheck));
    ASSERT_TRUE(WaitForEvent("InitialCheck.OnReadyToUpdate"));
    m_window.m_calls.clear();
    ASSERT_TRUE(Command(CommandCode::PatchesRequest));
    EXPECT_TRUE(WaitForEvent(c.event)) << testing::PrintToString(EventNames());
    EXPECT_FALSE(FindEvent(c.notExpected));
  }
}

}  // namespace
