// The screen's display modes read through XRandR from an X server of the test's own.

#include "launcher/app/AppParams.h"
#include "launcher/prefs/DisplayModeList.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/main/MainState.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/prefs/UserSettingsFile.h"
#include "tests/prefs/XvfbDisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using testing::ElementsAre;
using testing::IsSupersetOf;

namespace {

// The modes a monitor might offer beside the screen's own 1600x1200: too small, a duplicate size and a
// portrait mode among them.
const std::vector<Platform::DisplayMode> kExtraModes = {
  {1024, 768}, {640, 480}, {768, 1024}, {1024, 768}, {1280, 1024}, {800, 600}};

}  // namespace

TEST(DisplayModesXvfb, ScreenModesBecomeTheSettingsList)
{
  XvfbDisplay xvfb(1600, 1200);
  if (!xvfb.IsRunning())
    GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(xvfb.AddModes(kExtraModes));

  const std::vector<Platform::DisplayMode> modes = Platform::QueryDisplayModes(xvfb.Name());
  EXPECT_THAT(modes, IsSupersetOf(std::vector<Platform::DisplayMode>{
                       {1600, 1200}, {1024, 768}, {640, 480}, {768, 1024}, {1280, 1024}, {800, 600}}));

  // Code 20 through the main state: the page is offered the screen's modes, largest first.
  setenv("DISPLAY", xvfb.Name().c_str(), 1);
  UserSettingsFile file("gfxResolution = \"800x600\"\n");
  FakeMainWindow window;
  Strong<MainState> main = MakeStrong<MainState>(&window, MakeStrong<AppParams>());
  ASSERT_TRUE(main->OnCommand(CommandCode::PrefsLoad, "true"));
  ASSERT_FALSE(window.m_calls.empty());
  const std::vector<std::string>& load = window.m_calls[0].m_args;
  ASSERT_EQ(load.size(), 23u + 5u);
  EXPECT_EQ(load[0], "Prefs.OnLoad");
  EXPECT_EQ(load[9], "3");   // the saved resolution's index
  EXPECT_EQ(load[10], "1");  // the default 1280x1024
  EXPECT_THAT(std::vector<std::string>(load.begin() + 23, load.end()),
              ElementsAre("1600x1200", "1280x1024", "1024x768", "800x600", "768x1024"));
}

TEST(DisplayModesXvfb, NoDisplayGivesNoModes)
{
  // A display number nobody serves.
  int number = 200;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    ++number;
  EXPECT_TRUE(Platform::QueryDisplayModes(":" + std::to_string(number)).empty());
}
