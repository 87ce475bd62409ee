// The settings tab: load, apply and reset against a user settings file of the test's own.

#include "launcher/prefs/DownloadFlags.h"
#include "launcher/prefs/PrefsState.h"
#include "launcher/states/CommandCodes.h"
#include "tests/launcher/FakeMainWindow.h"
#include "tests/prefs/UserSettingsFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// A file whose every value differs from the default record.
constexpr char kChangedSettings[] =
  "gfxFullScreen = 1\n"
  "gfxResolution = \"1024x768\"\n"
  "use_move_by_click = 0\n"
  "muteAll = 1\n"
  "gfxAutoDetect = 0\n"
  "gfxSystemSpec = 4\n"
  "gfxSystemSpecPartial = 0\n"
  "gfx_texture_mip = 2\n"
  "launcherPatchSaveSize = -1\n"
  "full_updates = 0\n"
  "download_only_requested_packs = 1\n"
  "prepatch_download = 1\n"
  "prepatch_limit_active = 35.7\n"
  "prepatch_limit_run = -1\n"
  "full_version_confirmed = 1\n"
  "download_full_background = 1\n"
  "launcherLogin = \"pilot\"\n";

// The modes stand unsorted here, while kModeTexts runs from the largest to the smallest. A mode
// index on the page counts in that sorted order: 0 is 1920x1080, 1 is 1280x1024, 2 is 1024x768 and
// 3 is 800x600.
const std::vector<Platform::DisplayMode> kScreenModes = {{800, 600}, {1280, 1024}, {1920, 1080}, {1024, 768}};
const std::vector<std::string> kModeTexts = {"1920x1080", "1280x1024", "1024x768", "800x600"};

// The cases load a settings file, build a state over the fake window and read the results from up
// to three places: the calls the page got, the registry and the file on disk. A case that wants
// the events of one command alone clears m_window.m_calls before sending it.
class PrefsTest : public testing::Test {
protected:
  // The view gets the window by address. A state held by a test is destroyed before the fixture's
  // m_window, so the pointer stays valid for the state's whole life.
  Strong<PrefsState> MakeState(const std::vector<Platform::DisplayMode>& modes = kScreenModes)
  {
    return MakeStrong<PrefsState>(MakeStrong<PrefsFunctor>(MakeStrong<PrefsView>(&m_window), DisplayModeList(modes)));
  }
  std::vector<std::string> EventNames() const
  {
    // A page call carries the event's name as its first argument and the event's values after it.
    // at(0) throws for a call without arguments, which fails the test instead of reading past the
    // end.
    std::vector<std::string> names;
    for (const PageCall& call : m_window.m_calls)
      names.push_back(call.m_args.at(0));
    return names;
  }
  std::vector<std::string> EventArgs(size_t i) const
  {
    const std::vector<std::string>& all = m_window.m_calls.at(i).m_args;
    return {all.begin() + 1, all.end()};
  }

  FakeMainWindow m_window;
};

// Prefs.OnLoad lists the offered modes after the value pairs, so each expected list ends with the
// same four texts. The vector is taken by value because it is extended and returned.
std::vector<std::string> WithModes(std::vector<std::string> args)
{
  args.insert(args.end(), kModeTexts.begin(), kModeTexts.end());
  return args;
}

}  // namespace

TEST_F(PrefsTest, LoadReportsCurrentAndDefaultValuesForEitherProgressiveFlag)
{
  // The first 22 arguments are eleven pairs of current and default value, in the field order of
  // the apply text. "4", "6" is quality 4 from the file against 6 by default; "2", "1" is 1024x768
  // against 1280x1024; the limit 35.7 is shown as "35". With the flag off, full updates reads 1
  // and only requested packs 0, against the file's 0 and 1. With it on, the file's values show and
  // the default of full updates becomes 0.
  const struct {
    bool progressive;
    std::vector<std::string> args;
    bool onlyRequestedPacks;
  } cases[] = {
    // Without progressive download the file's full_updates and download_only_requested_packs do not count.
    {false,
     WithModes({"0", "1", "1", "0", "1", "0", "4", "6", "2", "1", "-1", "1000", "1", "1", "0", "0", "1", "0", "35",
                "20", "-1", "100"}),
     false},
    {true,
     WithModes({"0", "1", "1", "0", "1", "0", "4", "6", "2", "1", "-1", "1000", "0", "0", "1", "0", "1", "0", "35",
                "20", "-1", "100"}),
     true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progressive);
    // Each round needs the file loaded anew, because Load itself changes settings: the texture
    // value checked at the end of the round starts as 2.
    UserSettingsFile file(kChangedSettings);
    m_window.m_calls.clear();
    Strong<PrefsState> state = MakeState();
    EXPECT_TRUE(state->Load(c.progressive ? "true" : "0"));

    ASSERT_THAT(EventNames(), ElementsAre("Prefs.OnLoad", "App.SetDemoState", "App.SetDownloadFullState",
                                          "Launcher.SetLogin"));
    EXPECT_THAT(EventArgs(0), ElementsAreArray(c.args));
    EXPECT_THAT(EventArgs(1), ElementsAre("0"));
    EXPECT_THAT(EventArgs(2), ElementsAre("1"));
    EXPECT_THAT(EventArgs(3), ElementsAre("pilot"));
    EXPECT_EQ(DownloadFlags::ProgressiveDownload(), c.progressive);
    EXPECT_EQ(DownloadFlags::OnlyRequestedPacks(), c.onlyRequestedPacks);
    // The file says 2, so a 0 here shows that Load derives the texture setting from the quality
    // and does not keep the stored one.
    EXPECT_EQ(Setting("gfx_texture_mip").AsInt(), 0);  // quality 4
  }
}

TEST_F(PrefsTest, LoadShowsAnUnofferedResolutionAsTheLargestMode)
{
  UserSettingsFile file("gfxResolution = \"1600x1200\"\ngfxAutoDetect = 1\n");
  MakeState()->Load("1");
  ASSERT_FALSE(m_window.m_calls.empty());
  // Field n, counted from 0, has its current value at 2n and its default at 2n + 1. The mode is
  // field 4 and so at 8, the quality field 3 and so at 6.
  EXPECT_EQ(EventArgs(0).at(8), "0");  // screen mode index, current
  EXPECT_EQ(EventArgs(0).at(6), "6");  // quality: detected by the game
}

TEST_F(PrefsTest, LoadWithoutDisplayModesReportsOnlyTheError)
{
  UserSettingsFile file(kChangedSettings);
  // A list with 640x480 alone counts as having no mode to offer. Load then stops at the error, and
  // none of its usual four events reaches the page.
  MakeState({{640, 480}})->Load("1");
  EXPECT_THAT(EventNames(), ElementsAre("Prefs.OnError"));
  EXPECT_TRUE(EventArgs(0).empty());
}

TEST_F(PrefsTest, ApplyStoresWhatThePageSendsAndSavesTheFile)
{
  UserSettingsFile file(kChangedSettings);
  Strong<PrefsState> state = MakeState();
  state->Load("false");
  m_window.m_calls.clear();

  // Fields in the record's order: click, mute, full screen, quality, mode, keep size, full updates, only
  // requested packs, advance downloads, the two limits.
  ASSERT_TRUE(state->OnCommand(CommandCode::PrefsApply, "1:0:0:3:0:500:0:1:0:12.9:-1"));
  EXPECT_THAT(EventNames(), ElementsAre("Prefs.OnApply"));
  // Quality 3 is an explicit choice, so detection goes off, the number is stored as the system
  // spec, and the partial flag and the texture setting follow from it. Mode 0 is the largest mode.
  EXPECT_FALSE(Setting("gfxAutoDetect").AsBool());
  EXPECT_EQ(Setting("gfxSystemSpec").AsInt(), 3);
  EXPECT_TRUE(Setting("gfxSystemSpecPartial").AsBool());
  EXPECT_EQ(Setting("gfx_texture_mip").AsInt(), 0);
  EXPECT_EQ(Setting("gfxResolution").AsString(), "1920x1080");
  EXPECT_FALSE(Setting("full_updates").AsBool());  // stored as sent, even without progressive download
  EXPECT_TRUE(Setting("download_only_requested_packs").AsBool());
  // Unlike Load, which reads this flag as off without progressive download, applying takes the
  // sent value into effect at once.
  EXPECT_TRUE(DownloadFlags::OnlyRequestedPacks());
  // The fraction survives in the setting; only the text for the page is cut to a whole number.
  EXPECT_FLOAT_EQ(Setting("prepatch_limit_active").AsFloat(), 12.9f);
  for (const char* line : {"use_move_by_click = 1", "muteAll = 0", "gfxFullScreen = 0", "gfxAutoDetect = 0",
                           "gfxSystemSpec = 3", "gfxSystemSpecPartial = 1", "gfx_texture_mip = 0",
                           "gfxResolution = \"1920x1080\"", "launcherPatchSaveSize = 500", "full_updates = 0",
                           "download_only_requested_packs = 1", "prepatch_download = 0", "prepatch_limit_run = -1"})
    EXPECT_TRUE(file.HasLine(line)) << line;

  // The game detects the quality itself: its last explicit quality stays. A mode index beyond the list
  // takes the last mode.
  ASSERT_TRUE(state->OnCommand(CommandCode::PrefsApply, "1:0:0:6:99:500:0:1:0:20:100"));
  // Quality 6 only switches detection on: the system spec keeps the 3 of the apply before, while
  // the texture setting becomes 1. Mode index 99 is cut to 3, the last of the four modes, which is
  // 800x600.
  EXPECT_TRUE(Setting("gfxAutoDetect").AsBool());
  EXPECT_EQ(Setting("gfxSystemSpec").AsInt(), 3);
  EXPECT_EQ(Setting("gfx_texture_mip").AsInt(), 1);
  EXPECT_TRUE(file.HasLine("gfxResolution = \"800x600\""));
}

TEST_F(PrefsTest, ApplyTextWithFewerThanElevenFieldsChangesNothing)
{
  UserSettingsFile file(kChangedSettings);
  Strong<PrefsState> state = MakeState();
  // Taken before the command, so that a file rewritten with other values would be noticed. The
  // text below has ten fields, one short of the record, and must be refused as a whole, not
  // applied up to the gap.
  const std::vector<std::string> before = file.Lines();
  EXPECT_FALSE(state->OnCommand(CommandCode::PrefsApply, "1:0:0:3:0:500:0:1:0:12"));
  EXPECT_TRUE(m_window.m_calls.empty());
  EXPECT_EQ(file.Lines(), before);
  EXPECT_EQ(Setting("gfxSystemSpec").AsInt(), 4);
}

TEST(PrefsRecordText, FieldsThatDoNotParseReadAsFalseOrZero)
{
  // Row two shows the accepted forms: "on", "Enable" and "true" are true in any case of letters
  // shown, "0x3" is 3, "010" is octal 8 and "1e1" is 10. In row three "yes" is no true word and
  // reads as false. Row four shows that blanks around a number do no harm, that "5x" gives 5 and
  // "3.5kb" gives 3.5, and that a twelfth field is ignored.
  const struct {
    const char* text;
    PrefsRecord expected;
  } cases[] = {
    {"1:0:0:6:0:1000:1:0:0:20:100", {true, false, false, 6, 0, 1000, true, false, false, 20.0f, 100.0f}},
    {"on:OFF:Enable:0x3:010:-1:true:false:disable:1e1:-0.5", {true, false, true, 3, 8, -1, true, false, false, 10.0f, -0.5f}},
    {"yes:x::q:w:e:r:t:y:u:i", {false, false, false, 0, 0, 0, false, false, false, 0.0f, 0.0f}},
    {"2: 1:0:5x:7 :12:0:0:1:3.5kb:1:extra", {true, true, false, 5, 7, 12, false, false, true, 3.5f, 1.0f}},
  };
  for (const auto& c : cases) {
    std::optional<PrefsRecord> record = PrefsRecord::FromApplyText(c.text);
    ASSERT_TRUE(record) << c.text;
    EXPECT_EQ(*record, c.expected) << c.text;
  }
  // Only the number of fields can make the whole text fail: ten are too few, and a lone blank is a
  // single field.
  EXPECT_FALSE(PrefsRecord::FromApplyText("1:0:0:6:0:1000:1:0:0:20"));
  EXPECT_FALSE(PrefsRecord::FromApplyText(" "));
}

TEST_F(PrefsTest, ResetWritesTheDefaultRecordForEitherProgressiveFlag)
{
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    UserSettingsFile file(kChangedSettings);
    Strong<PrefsState> state = MakeState();
    state->Load(progressive ? "1" : "0");
    m_window.m_calls.clear();
    ASSERT_TRUE(state->OnCommand(CommandCode::PrefsReset, " "));
    EXPECT_THAT(EventNames(), ElementsAre("Prefs.OnReset"));
    // The default quality is 6, detection by the game, so gfxSystemSpec keeps the file's 4 while
    // gfxAutoDetect turns to 1. The default mode is 1280x1024, not the largest one offered.
    for (const char* line : {"use_move_by_click = 1", "muteAll = 0", "gfxFullScreen = 0", "gfxAutoDetect = 1",
                             "gfxSystemSpec = 4", "gfx_texture_mip = 1", "gfxResolution = \"1280x1024\"",
                             "launcherPatchSaveSize = 1000", "download_only_requested_packs = 0",
                             "prepatch_download = 0", "prepatch_limit_active = 20", "prepatch_limit_run = 100"})
      EXPECT_TRUE(file.HasLine(line)) << line;
    // The default of full updates is the opposite of the progressive flag, so this is the one line
    // that differs between the rounds.
    EXPECT_TRUE(file.HasLine(progressive ? "full_updates = 0" : "full_updates = 1"));
  }
}

TEST_F(PrefsTest, BackgroundFullDownloadIsOnOnlyForOneAndNotSaved)
{
  UserSettingsFile file("download_full_background = 0\n");
  Strong<PrefsState> state = MakeState();
  const struct {
    const char* param;
    bool on;
  } cases[] = {{"1", true}, {"true", false}, {"1 ", false}, {"1", true}, {"0", false}};
  // Only the exact text "1" switches the download on; "true" and "1 " switch it off. The page is
  // told after every command, also when the value stays as it was, as in the step from "true" to
  // "1 ".
  for (const auto& c : cases) {
    m_window.m_calls.clear();
    ASSERT_TRUE(state->OnCommand(CommandCode::PrefsOperation, c.param));
    EXPECT_EQ(Setting("download_full_background").AsBool(), c.on) << c.param;
    ASSERT_THAT(EventNames(), ElementsAre("App.SetDownloadFullState"));
    EXPECT_THAT(EventArgs(0), ElementsAre(c.on ? "1" : "0"));
  }
  // Ends with the setting on, so that the 0 still in the file proves the change stayed in memory.
  ASSERT_TRUE(state->OnCommand(CommandCode::PrefsOperation, "1"));
  EXPECT_TRUE(file.HasLine("download_full_background = 0"));
}
