// The hand-off after the window closed: the installed tool runs only when its signature verifies.
#include "launcher/app/AppParams.h"
#include "launcher/app/Handoff.h"
#include "platform/MainLoop.h"
#include "tests/apply/PatchTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs each case in a launcher folder of its own, as the launcher runs in "bin".
class HandoffTest : public testing::Test {
protected:
  void SetUp() override
  {
    // A refusal tells the user; without a display that goes to standard error, not to a dialog nobody closes.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    fs::create_directories(m_bin);
    m_previous = fs::current_path();
    fs::current_path(m_bin);
    AuthKey().clear();
  }
  void TearDown() override
  {
    fs::current_path(m_previous);
    AuthKey().clear();
  }
  // The tool's record of its arguments, once it wrote it.
  std::string WaitForRun()
  {
    for (int i = 0; i < 500 && !fs::exists(m_bin / "ran.txt"); ++i)
      Platform::RunMainLoopFor(10);
    return ReadWholeFile(m_bin / "ran.txt");
  }

  GameTree m_tree;
  fs::path m_bin = m_tree / "bin";
  fs::path m_previous;
};

TEST_F(HandoffTest, ASignedToolRunsWithTheArgumentsAndTheKeyInItsEnvironment)
{
  ApplyTest::WriteTool(m_bin / "DudeVuvodud.exe", 1);
  // Each argument reaches the tool as it stands, whatever a shell would make of it.
  AuthKey() = "key with \"quotes\"";
  EXPECT_TRUE(RunHandoff({"../it's a \"Patches\" dir/patching.cmd"}));
  EXPECT_EQ(WaitForRun(), "../it's a \"Patches\" dir/patching.cmd\nenv KR_AUTHKEY=key with \"quotes\"\n");
  EXPECT_EQ(getenv("KR_AUTHKEY"), nullptr) << "the key goes to the tool alone, not to this process's environment";
}

TEST_F(HandoffTest, AToolThatDoesNotVerifyIsNotRun)
{
  struct Case {
    const char* name;
    void (*spoil)(const fs::path& tool);
  };
  const Case cases[] = {
      {"no signature", [](const fs::path& tool) { fs::remove(tool.string() + ".sig"); }},
      {"changed after signing",
       [](const fs::path& tool) { std::ofstream(tool, std::ios::app) << "echo more\n"; }},
      {"signature of another file",
       [](const fs::path& tool) { WriteBytes(tool.string() + ".sig", std::string(256, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplyTest::WriteTool(m_bin / "DudeVuvodud.exe", 1);
    c.spoil(m_bin / "DudeVuvodud.exe");
    EXPECT_FALSE(RunHandoff({"../Patches/patching.cmd"}));
    Platform::RunMainLoopFor(200);
    EXPECT_FALSE(fs::exists(m_bin / "ran.txt"));
  }
}

}  // namespace
