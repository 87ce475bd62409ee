// The main window with the real engine and the real page (the built-in archive).

#include "UiEnvironment.h"
#include "config/ConfigKeys.h"
#include "launcher/app/AppParams.h"
#include "launcher/main/MainState.h"
#include "launcher/ui/HTMLViewer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

constexpr char kMainPage[] = "vfs://Launcher/res/launcher.htm";

// The page's encodeURIComponent of UTF-8 text: what the page reports of a text, independent of how the
// text was escaped on its way in.
std::string EncodeUriComponent(const std::string& text)
{
  std::string encoded;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
      encoded += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      encoded += hex;
    }
  }
  return encoded;
}

class MainWindowTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_params = MakeStrong<AppParams>();
    m_viewer = std::make_unique<HTMLViewer>(kMainPage, "", m_params, &m_handoff);
  }

  void OpenAndWaitUntilReady()
  {
    ASSERT_TRUE(m_viewer->Create());
    ASSERT_TRUE(UiTest::RunUntil([&] { return m_viewer->IsPageReady(); })) << "no 666 from the page";
  }

  WebKitWebView* View() { return m_viewer->GetHtmlCtrl().GetView(); }

  std::string Page(const std::string& script) { return UiTest::Evaluate(View(), script); }

  // The events the page received, oldest first, as a JSON array of "name | arg | ..." lines.
  std::string Activity() { return Page("Page.Journal()"); }

  std::string LoginField() { return Page("document.getElementById('login').value"); }

  Strong<AppParams> m_params;
  std::vector<std::string> m_handoff;
  std::unique_ptr<HTMLViewer> m_viewer;
};

TEST_F(MainWindowTest, PageConfirmsReadinessAndMainStateExists)
{
  OpenAndWaitUntilReady();
  EXPECT_TRUE(m_viewer->GetMainState());
  EXPECT_EQ(MainState::GetCurrent(), m_viewer->GetMainState());
  EXPECT_FALSE(m_viewer->IsEnded());
  EXPECT_EQ(Activity(), R"(["AppReady"])");
}

TEST_F(MainWindowTest, WindowHasTheApplicationIconsBigAndSmall)
{
  ASSERT_TRUE(m_viewer->Create());
  GList* icons = gtk_window_get_icon_list(m_viewer->GetGtkWindow());
  std::vector<std::pair<int, int>> sizes;
  for (GList* icon = icons; icon; icon = icon->next)
    sizes.emplace_back(gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)), gdk_pixbuf_get_height(GDK_PIXBUF(icon->data)));
  g_list_free(icons);
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{64, 64}, {16, 16}}));
}

TEST_F(MainWindowTest, LoginCommandFromThePageIsSavedAndSentBack)
{
  std::filesystem::path settings = std::filesystem::path(UiTest::ScratchFolder()) / "Global.cfg";
  Config::UserSettings().Load(settings.string());
  OpenAndWaitUntilReady();

  Page("App.Send(9000, 'игрок @1 & <b>')");
  ASSERT_TRUE(UiTest::RunUntil([&] { return LoginField() == R"("игрок @1 & <b>")"; })) << LoginField();
  EXPECT_EQ(m_params->m_launcherLogin, "игрок @1 & <b>");
  std::ifstream file(settings);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("игрок @1 & <b>"), std::string::npos) << text.str();
}

TEST_F(MainWindowTest, EventsPostedBeforeThePageLoadedArriveInOrder)
{
  ASSERT_TRUE(m_viewer->Create());
  IHtmlScript& script = m_viewer->GetScript();
  script.PostEvent("Launcher.SetLogin", {"first"});
  script.PostEvent("Launcher.OnFrameLoad", {"newsFrame"});
  script.PostEvent("Launcher.SetLogin", {"second"});
  ASSERT_TRUE(UiTest::RunUntil([&] { return m_viewer->IsPageReady(); }));

  EXPECT_EQ(Activity(),
            R"(["Launcher.SetLogin | first","Launcher.OnFrameLoad | newsFrame","Launcher.SetLogin | second","AppReady"])");
  EXPECT_EQ(LoginField(), R"("second")");
}

TEST_F(MainWindowTest, HostileArgumentsArriveIntactAndAreNotRunAsScript)
{
  OpenAndWaitUntilReady();
  const std::string hostile[] = {
      "\"); window.krInjected = 1; (\"",
      "'); window.krInjected = 1; ('",
      "\\\"); window.krInjected = 1; //",
      "</script><script>window.krInjected = 1</script>",
      "]); window.krInjected = 1; ([",
      "${window.krInjected = 1}`",
      "line\nbreak\r\ttab \xe2\x80\xa8 \xe2\x80\xa9 end",
      std::string("nul\x01\x1f", 5),
      "",
      "юникод 😀",
  };
  for (const std::string& text : hostile) {
    m_viewer->GetScript().PostEvent("Launcher.SetLogin", {text});
    std::string got = Page("encodeURIComponent(Page.Journal().pop())");
    EXPECT_EQ(got, "\"" + EncodeUriComponent("Launcher.SetLogin | " + text) + "\"") << text;
  }
  EXPECT_EQ(Page("typeof window.krInjected"), R"("undefined")");
}

TEST_F(MainWindowTest, VfsServesArchiveFilesAndFailsForMissingOnes)
{
  OpenAndWaitUntilReady();
  // Status and length of a synchronous request from the page, or the error it raised.
  auto request = [&](const std::string& address) {
    return Page("(function () { try { var r = new XMLHttpRequest(); r.open('GET', '" + address +
                "', false); r.send(); return r.status + ':' + r.responseText.length; }"
                " catch (e) { return 'error'; } })()");
  };
  std::string script = request("vfs://HTMLResources/js/app.js");
  EXPECT_NE(script, R"("error")");
  EXPECT_NE(script, R"("0:0")");
  EXPECT_EQ(request("vfs://HTMLResources/js/app.js"), script) << "a repeated request serves the whole file";
  EXPECT_EQ(request("vfs://Launcher/res/missing.js"), R"("error")");
  EXPECT_EQ(request("vfs://Launcher/res/%2e%2e/%2e%2e/%2e%2e/etc/passwd"), R"("error")");
}

TEST_F(MainWindowTest, ReloadKeysDoNothingAndAltF4Exits)
{
  OpenAndWaitUntilReady();
  Page("window.krMarker = 42");
  for (const char* keys : {"F5", "ctrl+r", "ctrl+shift+r", "ctrl+F5", "ctrl+p", "ctrl+n"})
    ASSERT_TRUE(UiTest::PressKeys(m_viewer->GetGtkWindow(), keys)) << keys;
  UiTest::RunUntil([] { return false; }, 500);
  EXPECT_EQ(Page("window.krMarker"), "42");
  EXPECT_FALSE(m_viewer->IsEnded());

  ASSERT_TRUE(UiTest::PressKeys(m_viewer->GetGtkWindow(), "alt+F4"));
  EXPECT_TRUE(UiTest::RunUntil([&] { return m_viewer->IsEnded(); }));
  EXPECT_FALSE(m_viewer->GetMainState());
}

TEST_F(MainWindowTest, ExitCommandReleasesMainStateAndEndsTheWindow)
{
  OpenAndWaitUntilReady();
  Weak<MainState> state = m_viewer->GetMainState();
  Page("App.Exit()");
  ASSERT_TRUE(UiTest::RunUntil([&] { return m_viewer->IsEnded(); }));
  EXPECT_FALSE(state.IsValid());
  EXPECT_EQ(m_viewer->DoModal(), CHtmlDialog::Result::Cancel);
}

}  // namespace
