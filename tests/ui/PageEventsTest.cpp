// The page in the real engine, with the events the launcher sends posted through the window's own script
// bridge: what the player then sees, and what the page's buttons send back.

#include "PageDriver.h"
#include "tests/launcher/UiEnvironment.h"

#include "launcher/app/AppParams.h"
#include "launcher/ui/HTMLViewer.h"
#include "launcher/states/IHtmlScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so each one starts with its own window and page.
// Within a test the page keeps its state from one event to the next, which makes the order of the
// posts part of what is tested.
class PageEventsTest : public testing::Test {
protected:
  // The page's commands stay in the page (its record shows them): the launcher behind it has no installation
  // and must not act on them (restarts, processes).
  void SetUp() override
  {
    ASSERT_TRUE(m_page.Open()) << "no 666 from the page";
    // Runs after Open because App exists only once the page's scripts are loaded. The variable
    // holds just the latest address; the full list of commands comes from the page's own record.
    m_page.Evaluate("App.Navigate = function (address) { window.krLastAddress = address; }");
  }

  void Post(const std::string& name, const Strings& args = {})
  {
    m_page.Viewer().GetScript().PostEvent(name, args);
    m_page.Evaluate("0");  // the call above is queued before this one, so it has run when this returns
  }
  // Expected wording is taken from the page's language files, so rewording a text there needs no
  // change in the tests that use this.
  std::string Rus(const std::string& key) { return m_page.LanguageText("RUS", key); }

  UiTest::PageDriver m_page{MakeStrong<AppParams>()};
};

TEST_F(PageEventsTest, DownloadPanelShowsPercentBytesSpeedTimeLeftSourcesAndTheStall)
{
  Post("Patching.OnDownloadStart");
  // 26214400 of 104857600 bytes is 25 MB of 100 MB. The remaining 75 MB at 1048576 bytes a second
  // take 75 seconds, shown as 1 minute 15 seconds.
  Post("Downloader.OnProgress", {"25", "26214400", "104857600", "1048576", "0", "0"});
  EXPECT_EQ(m_page.Text("progressPercent"), "25%");
  EXPECT_EQ(m_page.Text("statBytes"), "25 МБ из 100 МБ");
  EXPECT_EQ(m_page.Text("statSpeed"), "1,0 МБ/с");
  EXPECT_EQ(m_page.Text("statTimeLeft"), "осталось 1 мин 15 с");
  // The list is flat with five values for a peer, so these ten values count as two sources.
  Post("Downloader.OnPeersInfo", {"127.0.0.1:6881", "100", "5", "0", "0", "127.0.0.2:6881", "50", "1", "0", "0"});
  EXPECT_EQ(m_page.Text("statPeers"), "Источников: 2");
  EXPECT_FALSE(m_page.IsShown("notice"));
  m_page.Snapshot("download");

  Post("Downloader.OnPeersLost");
  // The stall notice is checked after the peers are lost and a progress report with speed 0 has
  // come in. The next report has a speed above 0 and takes the notice away.
  Post("Downloader.OnProgress", {"25", "26214400", "104857600", "0", "0", "0"});
  EXPECT_EQ(m_page.Text("notice"), Rus("downloadStalled"));
  Post("Downloader.OnProgress", {"50", "52428800", "104857600", "2097152", "0", "0"});
  EXPECT_FALSE(m_page.IsShown("notice")) << "data flows again";
  EXPECT_EQ(m_page.Text("progressPercent"), "50%");
}

TEST_F(PageEventsTest, DownloadFailuresSayWhatToDoAndRetryStartsAgain)
{
  const struct {
    const char* m_event;
    const char* m_title;
    const char* m_text;
  } cases[] = {
      {"Launcher.OnDiskSpaceError", "diskSpaceTitle", "diskSpaceText"},
      {"Launcher.OnAccessRightsError", "accessRightsTitle", "accessRightsText"},
      {"Patching.OnTorrentError", "torrentErrorTitle", "torrentErrorText"},
      {"Downloader.OnUncorrectableError", "torrentErrorTitle", "uncorrectableErrorText"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_event);
    // Each round starts from a download in progress, so the failure has to replace a running state
    // and hide its figures.
    Post("Downloader.OnProgress", {"10", "1000", "10000", "100", "0", "0"});
    Post(c.m_event);
    EXPECT_EQ(m_page.Text("cardTitle"), Rus(c.m_title));
    EXPECT_EQ(m_page.Text("cardText"), Rus(c.m_text));
    EXPECT_EQ(m_page.Text("statusTitle"), Rus(c.m_title));
    EXPECT_FALSE(m_page.IsShown("downloadStats"));
    EXPECT_EQ(m_page.Text("primaryButton"), Rus("retry"));
    ASSERT_TRUE(m_page.Click("primaryButton"));
    EXPECT_EQ(m_page.Commands().back(), "80") << "the update flow starts again from the initial check";
    // The retry has to close the card, as the next round posts its failure to the same page.
    EXPECT_FALSE(m_page.IsShown("card"));
  }
}

TEST_F(PageEventsTest, FullCheckListsTheDamagedFilesAndRepairAsksTheServer)
{
  Post("FullCheck.OnStart");
  Post("FullCheck.OnProgress", {"40"});
  EXPECT_EQ(m_page.Text("progressPercent"), "40%");
  EXPECT_EQ(m_page.Text("statusDetail"), "Проверено: 40%");
  // Four values describe a file, beginning with its path. The entry ending in 0 is worded as
  // damaged, the one ending in 1 as missing or unreadable.
  Post("FullCheck.OnComplete", {"data/a.pak", "10", "5", "0", "bin/b.dll", "20", "3", "1"});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("damagedTitle"));
  EXPECT_EQ(m_page.Evaluate("Array.from(document.querySelectorAll('#cardList li')).map(e => e.textContent)"),
            R"(["data/a.pakповреждён","bin/b.dllнет файла или он не читается"])");
  m_page.Snapshot("damaged");
  // From here the test plays the launcher's part: the button sends 60, and each event posted below
  // makes the page send the next command, 600, then 6000, then 50.
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "60");

  Post("Repair.OnAnswer");
  EXPECT_EQ(m_page.Commands().back(), "600");
  Post("Repair.OnDownloadComplete");
  EXPECT_EQ(m_page.Commands().back(), "6000");
  Post("Repair.OnSuccess", {"data/a.pak", "10", "0", "0"});
  EXPECT_EQ(m_page.Commands().back(), "50") << "a full check confirms the repair";
}

TEST_F(PageEventsTest, LockedFileQuestionSendsRetryOrAbort)
{
  for (const auto& [button, command] : {std::pair{"lockedRetry", "800"}, std::pair{"lockedAbort", "8000"}}) {
    SCOPED_TRACE(button);
    // The event carries two paths, and the card lists just the second. It is posted again for the
    // second button because the first choice closes the card.
    Post("Repair.OnLockedFile", {"Patches/Rip/data/a.pak", "data/a.pak"});
    EXPECT_EQ(m_page.Text("cardTitle"), Rus("lockedTitle"));
    EXPECT_EQ(m_page.Text("cardList"), "data/a.pak");
    m_page.Snapshot("locked");
    ASSERT_TRUE(m_page.ClickCardButton(Rus(button)));
    EXPECT_EQ(m_page.Commands().back(), command);
    EXPECT_FALSE(m_page.IsShown("card"));
  }
}

TEST_F(PageEventsTest, RepairFailureCodesHaveTheirOwnWords)
{
  // Codes 2 and 3 have texts of their own; 9 stands here for a code without one.
  const std::pair<const char*, const char*> cases[] = {
      {"2", "repairFailDiskSpace"}, {"3", "repairFailLocked"}, {"9", "repairFailOther"}};
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    Post("Repair.OnFail", {code, "data/a.pak", "10", "5", "0"});
    // The sentence for other codes contains the number itself, so for 9 the finished sentence is
    // expected instead of the entry from the language file.
    std::string expected = Rus(text);
    if (std::string(code) == "9")
      expected = "Восстановление не удалось (код 9).";
    EXPECT_EQ(m_page.Text("cardText"), expected);
  }
}

TEST_F(PageEventsTest, GameStartErrorsOfDamagedFilesOfferTheFullCheck)
{
  Post("Game.OnReady", {"0"});
  EXPECT_EQ(m_page.Text("primaryButton"), Rus("play"));
  // For these codes the main button turns from play into the full check and sends 50. Game.OnReady
  // is not posted again between rounds, so each error has to set the button by itself.
  for (const char* code : {"-3", "-4", "-5", "-9", "-10"}) {
    SCOPED_TRACE(code);
    Post("Game.OnStartError", {code});
    EXPECT_EQ(m_page.Text("primaryButton"), Rus("fullCheckAction"));
    ASSERT_TRUE(m_page.Click("primaryButton"));
    EXPECT_EQ(m_page.Commands().back(), "50");
  }
  // The first of these errors arrives while the button still belongs to the full check started
  // above, so the page has to switch it back to play.
  for (const char* code : {"-1", "-2", "7"}) {
    SCOPED_TRACE(code);
    Post("Game.OnStartError", {code});
    EXPECT_EQ(m_page.Text("cardTitle"), Rus("gameStartErrorTitle"));
    EXPECT_EQ(m_page.Text("primaryButton"), Rus("play")) << "the player may try again";
  }
}

TEST_F(PageEventsTest, PlaySendsTheLoginAndPasswordOrTheKey)
{
  Post("Launcher.SetLogin", {"ranger"});
  Post("Game.OnEpayCheck", {"0"});
  EXPECT_EQ(m_page.Commands().back(), "770");
  Post("Game.OnReady", {"0"});
  // The password contains both an @, which separates a command's code from its parameter, and <=>,
  // which stands between login and password. This shows that the page encodes them.
  m_page.Evaluate("document.getElementById('password').value = 'p@ss<=>1'");
  m_page.Snapshot("ready");
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "700") << "the page's record leaves the password out";
  // Decoded, the parameter is ranger<=>p@ss<=>1. The @ of the password becomes %40, leaving the
  // one after 700 as the only plain @. The outer quotes are there because Evaluate returns JSON
  // text.
  EXPECT_EQ(m_page.Evaluate("window.krLastAddress"),
            R"("app:700@ranger%3C%3D%3Ep%40ss%3C%3D%3E1")");
  EXPECT_EQ(m_page.Text("statusTitle"), Rus("gameStarting"));

  // With 32 instead of 0 the same event hides the login form and shows the key notice.
  Post("Game.OnReady", {"32"});
  EXPECT_FALSE(m_page.IsShown("loginForm")) << "signed in by a key";
  EXPECT_EQ(m_page.Text("keyNotice"), Rus("playWithKey"));
}

TEST_F(PageEventsTest, TheFullGameDownloadsBesideTheRunningGameWhenTheSettingAsksForIt)
{
  // Posted before Game.OnRun, since the page answers that event with 4001 when the setting is on.
  Post("App.SetDownloadFullState", {"1"});
  Post("Game.OnReady", {"0"});
  Post("Game.OnRun");
  EXPECT_EQ(m_page.Commands().back(), "4001");
  // The full download reuses the repair's events and its command 600; the title and the command
  // after the download tell the two flows apart.
  Post("Repair.OnRequest");
  Post("Repair.OnAnswer");
  EXPECT_EQ(m_page.Commands().back(), "600");
  EXPECT_EQ(m_page.Text("statusTitle"), Rus("downloadFull"));
  Post("Repair.OnDownloadComplete");
  EXPECT_EQ(m_page.Commands().back(), "4002") << "installed by the game flow, not by the repair's 6000";
  Post("Game.FullInstallationFailed");
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("errorTitle"));
}

TEST_F(PageEventsTest, AnEmptyLoginIsAskedForBeforeTheGameStarts)
{
  Post("Game.OnReady", {"0"});
  ASSERT_TRUE(m_page.Click("primaryButton"));
  // Searches all commands sent so far, so a 700 followed by some other command would be noticed
  // too. No login was posted, which leaves the field empty.
  EXPECT_FALSE(m_page.HasSent("700"));
  EXPECT_EQ(m_page.Text("notice"), Rus("loginMissing"));
}

TEST_F(PageEventsTest, UpdateOfferListsTheRouteAndConfirmRunsTheAttributeCheckFirst)
{
  // The installed version comes with this event and is not repeated in the answer, so it has to be
  // posted first for the page to know where the route begins.
  Post("Patching.OnRequest", {"1.0.1"});
  EXPECT_EQ(m_page.Text("versionText"), "Версия 1.0.1");
  // After the first value come the versions to install in order. Starting at 1.0.1, the two
  // entries give two steps, 1.0.1 to 1.0.2 and 1.0.2 to 1.0.3, and the last one is the final
  // version.
  Post("Patching.OnAnswer", {"false", "1.0.2", "1.0.3"});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("offerTitle"));
  EXPECT_EQ(m_page.Text("cardText"), "Установлена версия 1.0.1. Обновлений: 2, после них версия игры станет 1.0.3.");
  EXPECT_EQ(m_page.Evaluate("Array.from(document.querySelectorAll('#cardList li')).map(e => e.textContent)"),
            "[\"1.0.1  \u2192  1.0.2\",\"1.0.2  \u2192  1.0.3\"]");
  m_page.Snapshot("offer");
  // Confirming sends 45@true first. The download command 300 follows when the attribute check
  // succeeds, and the install command 3000 when the download is complete.
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "45@true");
  Post("CheckAttributes.OnSuccessChecking");
  EXPECT_EQ(m_page.Commands().back(), "300");
  Post("Patching.OnDownloadComplete");
  EXPECT_EQ(m_page.Commands().back(), "3000");
  EXPECT_EQ(m_page.Text("statusTitle"), Rus("downloadInstalling"));
}

TEST_F(PageEventsTest, ServerErrorsShowTheirCodeAndRetry)
{
  Post("Patching.OnServerError", {"9"});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("serverErrorTitle"));
  EXPECT_EQ(m_page.Text("cardText"), "Проверьте подключение к интернету и повторите. (сетевая ошибка 9)");
  // Posted while the first error's card is still open, so the new text has to replace the old one.
  // The two events differ in advice and in how they name the code.
  Post("Patching.OnLogicError", {"-2"});
  EXPECT_EQ(m_page.Text("cardText"), "Повторите попытку позже. (ошибка сервера -2)");
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "80");
}

TEST_F(PageEventsTest, SelfUpdateRunsItsThreeHops)
{
  Post("Patching.OnUpdateLauncher");
  EXPECT_EQ(m_page.Commands().back(), "2700");
  Post("LauncherDownload.OnFinishTorrentDownload");
  EXPECT_EQ(m_page.Commands().back(), "2701");
  Post("LauncherDownload.OnStartFilesDownload");
  EXPECT_EQ(m_page.Text("statusTitle"), Rus("downloadLauncher"));
  Post("LauncherDownload.OnFinishFilesDownload");
  EXPECT_EQ(m_page.Commands().back(), "2702@1");

  Post("LauncherUpdate.OnNeedUpdate");
  Post("LauncherUpdate.OnLockedFiles", {"bin/Launcher.exe", "bin/libx.so"});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("selfUpdateLockedTitle"));
  EXPECT_EQ(m_page.Text("cardList"), "bin/Launcher.exebin/libx.so");
  // The count is taken before the click, so at(0) is the click's own command even if others follow
  // it. When nothing was sent, at throws and the test fails.
  size_t sent = m_page.Commands().size();
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.CommandsSince(sent).at(0), "25") << "the launcher's update step again";
  Post("LauncherUpdate.OnUpdated");
  EXPECT_EQ(m_page.Commands().back(), "26");

  // This event changes what the same finish event leads to: the parameter of 2702 is now 2 instead
  // of 1.
  Post("Repair.OnLauncherRepair");
  Post("LauncherDownload.OnFinishFilesDownload");
  EXPECT_EQ(m_page.Commands().back(), "2702@2") << "a damaged launcher is reinstalled";
}

TEST_F(PageEventsTest, PlayDockOfferRunsOrIsPutOff)
{
  Post("GlobalOverride.OnSuccess", {"1", "0"});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("playDockTitle"));
  m_page.Snapshot("playdock");
  size_t sent = m_page.Commands().size();
  ASSERT_TRUE(m_page.ClickCardButton(Rus("playDockSkip")));
  Strings commands = m_page.CommandsSince(sent);
  // The size is asserted first because the lines below index the list. Of the first command just
  // the code is compared; the value after the @ is left open.
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[0].rfind("3703@", 0), 0u) << commands[0];
  EXPECT_EQ(commands[1], "25") << "the road goes on";

  Post("GlobalOverride.OnSuccess", {"1", "0"});
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "3700");
  // After this error the main button sends 3701, the download, and its completion leads to 3702.
  Post("SysPDRun.OnStartStateError", {"2"});
  ASSERT_TRUE(m_page.Click("primaryButton"));
  EXPECT_EQ(m_page.Commands().back(), "3701");
  Post("SysPDDownload.OnComplete");
  EXPECT_EQ(m_page.Commands().back(), "3702");

  sent = m_page.Commands().size();
  Post("GlobalOverride.OnSuccess", {"1", "99999999999"});
  // Comparing the complete list also checks the order and fails on any extra command. The offers
  // above had 0 as the second value, while this large one suppresses the card.
  EXPECT_EQ(m_page.CommandsSince(sent), (Strings{"10", "20@false", "25"})) << "declined recently: not offered";
  EXPECT_FALSE(m_page.IsShown("card"));
}

TEST_F(PageEventsTest, PreferencesDialogShowsAppliesAndResets)
{
  // The first 22 values form eleven pairs, with the current setting first in each; the resolutions
  // to choose from follow. In the fourth pair, 3 and 6, the quality list shows the 3.
  Post("Prefs.OnLoad", {"1", "1", "0", "0", "0", "0", "3", "6", "1", "0", "1000", "1000", "1", "1", "0", "0", "0",
                        "0", "20", "20", "100", "100", "1920x1080", "1280x1024"});
  ASSERT_TRUE(m_page.Click("settingsButton"));
  EXPECT_EQ(m_page.Evaluate("Array.from(document.getElementById('prefResolution').options).map(o => o.text)"),
            R"(["1920x1080","1280x1024"])");
  EXPECT_EQ(m_page.Evaluate("document.getElementById('prefResolution').value"), R"("1")");
  EXPECT_EQ(m_page.Evaluate("document.getElementById('prefQuality').value"), R"("3")");
  m_page.Snapshot("settings");
  m_page.Evaluate("document.getElementById('prefQuality').value = '6'; document.getElementById('prefMute').checked = true");
  ASSERT_TRUE(m_page.Click("settingsApply"));
  // The parameter holds eleven values joined by colons, encoded as %3A, in the order of the pairs
  // loaded above. Only the two edited ones differ from the loaded settings: the second goes from 0
  // to 1 for mute and the fourth from 3 to 6 for quality.
  EXPECT_EQ(m_page.Commands().back(), "202@1%3A1%3A0%3A6%3A1%3A1000%3A1%3A0%3A0%3A20%3A100");
  EXPECT_FALSE(m_page.IsShown("settingsOverlay"));

  ASSERT_TRUE(m_page.Click("settingsButton"));
  ASSERT_TRUE(m_page.Click("settingsReset"));
  EXPECT_EQ(m_page.Commands().back(), "201");
  Post("Prefs.OnReset");
  EXPECT_EQ(m_page.Commands().back(), "20@false") << "the defaults are shown again";

  ASSERT_TRUE(m_page.Click("manualPatchButton"));
  EXPECT_EQ(m_page.Commands().back(), "3001@DudeVuvodud.exe");

  // After a failed load the settings window still opens, with a notice in it.
  Post("Prefs.OnError");
  ASSERT_TRUE(m_page.Click("settingsButton"));
  EXPECT_EQ(m_page.Text("settingsNotice"), Rus("settingsUnavailable"));
}

// The settings' "try again" for the firewall rule: its command, and each outcome in words (a failure looks
// like an error).
TEST_F(PageEventsTest, FirewallTryAgainSendsItsCommandAndShowsTheOutcome)
{
  ASSERT_TRUE(m_page.Click("settingsButton"));
  ASSERT_TRUE(m_page.Click("firewallRetryButton"));
  EXPECT_EQ(m_page.Commands().back(), "2002");
  EXPECT_FALSE(m_page.IsShown("settingsOverlay"));
  // The order matters for the last round: "off" follows "failed", so the page has to take the
  // error look away again.
  for (std::string outcome : {"added", "found", "failed", "off"}) {
    SCOPED_TRACE(outcome);
    Post("Firewall.OnRetry", {outcome});
    // LanguageText gives an empty string for a missing key, and a hidden toast reads as empty too.
    // Without this check the comparison below could pass with no text at all.
    ASSERT_FALSE(Rus("firewallRetry_" + outcome).empty());
    EXPECT_EQ(m_page.Text("toast"), Rus("firewallRetry_" + outcome));
    EXPECT_EQ(m_page.Evaluate("document.getElementById('toast').classList.contains('error')"),
              outcome == "failed" ? "true" : "false");
  }
}

TEST_F(PageEventsTest, LanguageSwitchChangesEveryVisibleText)
{
  Post("Patching.OnAnswer", {"false", "1.0.3"});
  Post("Downloader.OnProgress", {"10", "1048576", "10485760", "1024", "0", "0"});
  Post("Launcher.OnDiskSpaceError");
  // In UTF-8 the Russian letters begin with the byte D0 or D1. Neither can be a continuation byte,
  // so finding one means a character from that range is present.
  auto cyrillic = [](const std::string& text) {
    return text.find("\xd0") != std::string::npos || text.find("\xd1") != std::string::npos;
  };
  Strings texts = m_page.VisibleTexts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), cyrillic)) << "Russian is the default";

  // The click sends the choice to the launcher. The test then plays the launcher's answer,
  // Locale.OnLoad, and the page reports with 11.
  ASSERT_TRUE(m_page.Click("languageENG"));
  EXPECT_EQ(m_page.Commands().back(), "100@ENG");
  Post("Locale.OnLoad", {"ENG"});
  EXPECT_EQ(m_page.Commands().back(), "11@false%7C");
  for (const std::string& text : m_page.VisibleTexts())
    EXPECT_FALSE(cyrillic(text)) << text;
  // The card was opened before the switch, so texts already on the screen have to be translated as
  // well, not just those of later events.
  EXPECT_EQ(m_page.Text("cardTitle"), "Not enough disk space");
  m_page.Snapshot("english");

  Post("Locale.OnLoad", {""});
  EXPECT_EQ(m_page.Text("cardTitle"), Rus("diskSpaceTitle")) << "no saved language: the default";
}

TEST_F(PageEventsTest, EventTextsNeverBecomeMarkup)
{
  // Parsed as markup, this would create an image whose failed load sets window.krInjected. It goes
  // in where file names and a version are expected.
  const std::string hostile = "<img src=x onerror=\"window.krInjected=1\">";
  Post("FullCheck.OnComplete", {hostile, "1", "5", "0"});
  Post("Patching.OnRequest", {hostile});
  Post("LauncherUpdate.OnLockedFiles", {hostile});
  // An image's load error is reported asynchronously, so the page gets 300 ms in which the handler
  // could run. The condition is never true, which makes this a plain pause.
  UiTest::RunUntil([] { return false; }, 300);
  EXPECT_EQ(m_page.Evaluate("document.querySelectorAll('img').length"), "0");
  EXPECT_EQ(m_page.Evaluate("typeof window.krInjected"), R"("undefined")");
  // The list shows the text of the last event character for character, so it was neither parsed
  // nor dropped.
  EXPECT_EQ(m_page.Text("cardList"), hostile);
}

TEST_F(PageEventsTest, WindowFrameButtonsAndActiveState)
{
  Post("OnWindowActiveStateChanged", {"0", "0"});
  EXPECT_EQ(m_page.Evaluate("document.body.classList.contains('inactive')"), "true");
  Post("OnWindowActiveStateChanged", {"1", "0"});
  EXPECT_EQ(m_page.Evaluate("document.body.classList.contains('inactive')"), "false");
  // Replaces the recorder installed by SetUp, so the next commands leave the page and reach the
  // launcher. Closing comes last because it ends the window.
  m_page.Evaluate("App.Navigate = App.NavigateFrame");
  ASSERT_TRUE(m_page.Click("minimizeButton"));
  EXPECT_EQ(m_page.Commands().back(), "2001");
  ASSERT_TRUE(m_page.Click("closeButton"));
  EXPECT_TRUE(UiTest::RunUntil([&] { return m_page.IsEnded(); }));
}

}  // namespace
