// The interface language through the main state's routing: load (code 10) and save (code 100).

#include "launcher/app/AppParams.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/main/MainState.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/prefs/UserSettingsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

TEST(LocaleTest, LoadReportsTheSavedCodeAndSaveWritesTheWholeFile)
{
  UserSettingsFile file("localization = \"de\"\nmuteAll = 1\n");
  FakeMainWindow window;
  Strong<MainState> main = MakeStrong<MainState>(&window, MakeStrong<AppParams>());

  // Before the page's load request there is no language state to save with.
  EXPECT_FALSE(main->OnCommand(CommandCode::LocaleSave, "ru"));
  EXPECT_TRUE(window.m_calls.empty());

  ASSERT_TRUE(main->OnCommand(CommandCode::LocaleLoad, " "));
  ASSERT_TRUE(main->OnCommand(CommandCode::LocaleSave, "ru"));
  ASSERT_EQ(window.m_calls.size(), 2u);
  EXPECT_THAT(window.m_calls[0].m_args, ElementsAre("Locale.OnLoad", "de"));
  EXPECT_THAT(window.m_calls[1].m_args, ElementsAre("Locale.OnLoad", "ru"));
  EXPECT_TRUE(file.HasLine("localization = \"ru\""));
  // Every setting of the file's group is written, not only the language.
  EXPECT_TRUE(file.HasLine("muteAll = 1"));

  // A repeated load request replaces the state; the new one reports the saved code.
  ASSERT_TRUE(main->OnCommand(CommandCode::LocaleLoad, " "));
  EXPECT_THAT(window.m_calls.back().m_args, ElementsAre("Locale.OnLoad", "ru"));
}
