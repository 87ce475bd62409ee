// The page and its window against pages of the tests' own, served as newer files on disk over the built-in
// archive: a page without MessageProc, script errors told to the caller, the cancel key, the page's alerts.

#include "UiEnvironment.h"
#include "launcher/app/AppParams.h"
#include "launcher/ui/HTMLViewer.h"
#include "launcher/ui/VfsScheme.h"
#include "platform/Process.h"
#include "resources/PageArchive.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utime.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kMainPage[] = "vfs://Launcher/res/launcher.htm";

class PageBridgeTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_root = fs::path(UiTest::ScratchFolder()) /
             (std::string("bridge-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "Launcher/res");
  }
  void TearDown() override
  {
    VfsScheme::MountResources(UiTest::ScratchFolder() + "/Resources/", "LauncherResources.pak",
                              Resources::PageArchive());
  }

  // Serves `html` as the main page, newer than the archive's.
  void ServePage(const std::string& html)
  {
    fs::path page = m_root / "Launcher/res/launcher.htm";
    std::ofstream(page) << html;
    time_t newer = time(nullptr) + 120;
    utimbuf times = {newer, newer};
    utime(page.c_str(), &times);
    ASSERT_TRUE(VfsScheme::MountResources(m_root.string() + "/", "LauncherResources.pak", Resources::PageArchive()));
  }

  fs::path m_root;
  std::vector<std::string> m_handoff;
};

// A page whose MessageProc keeps the names of the events it gets in window.krEvents and confirms readiness.
constexpr char kRecordingPage[] =
    "<html><body><script>"
    "window.krEvents = [];"
    "function MessageProc(a) {"
    "  var m = a.toArray ? a.toArray() : a;"
    "  window.krEvents.push(m[0]);"
    "  if (m[0] == 'AppReady') location.href = 'app:666';"
    "}"
    "</script></body></html>";

// A window with a frame (no drag rectangle), as the firewall dialogs are.
class FramedWindow : public CHtmlDialog {
public:
  FramedWindow() : CHtmlDialog(kMainPage, "", DragRect()) {}
  bool OnAppCommand(int32_t, const std::string&) override { return false; }
  void OnDocumentComplete() override { m_completed = true; }
  bool m_completed = false;
};

std::string Events(CHtmlDialog& window)
{
  return UiTest::Evaluate(window.GetHtmlCtrl().GetView(), "window.krEvents.join(',')");
}

TEST_F(PageBridgeTest, PageWithoutMessageProcGetsNoEventsAndTheWindowGivesUpAtOnce)
{
  ServePage("<html><body>no entry function</body></html>");
  HTMLViewer viewer(kMainPage, "", MakeStrong<AppParams>(), &m_handoff);
  ASSERT_TRUE(viewer.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return viewer.GetHtmlCtrl().GetScript().IsBound(); }));

  EXPECT_TRUE(viewer.IsEnded()) << "closed without waiting for 666";
  EXPECT_FALSE(viewer.IsPageReady());
  IHtmlScript& script = viewer.GetScript();
  EXPECT_FALSE(script.PostEvent("Launcher.SetLogin", {"x"}));
  EXPECT_FALSE(script.PostEvent("App.OnCancel"));
  std::optional<std::string> outcome;
  EXPECT_FALSE(script.PostEvent("Launcher.SetLogin", {"x"}, [&](const std::string& error) { outcome = error; }));
  EXPECT_FALSE(outcome) << "nothing ran, nothing to report";
}

TEST_F(PageBridgeTest, ScriptErrorsOfACallAreToldToTheCaller)
{
  ServePage("<html><body><script>"
            "function MessageProc(a) {"
            "  var m = a.toArray ? a.toArray() : a;"
            "  if (m[0] == 'AppReady') location.href = 'app:666';"
            "  if (m[0] == 'Boom') throw new Error('page failed on ' + m[1]);"
            "}"
            "</script></body></html>");
  HTMLViewer viewer(kMainPage, "", MakeStrong<AppParams>(), &m_handoff);
  ASSERT_TRUE(viewer.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return viewer.IsPageReady(); })) << "no 666 from the page";

  std::optional<std::string> failed, ran;
  IHtmlScript& script = viewer.GetScript();
  EXPECT_TRUE(script.PostEvent("Boom", {"purpose"}, [&](const std::string& error) { failed = error; }));
  EXPECT_TRUE(script.PostEvent("Fine", {}, [&](const std::string& error) { ran = error; }));
  ASSERT_TRUE(UiTest::RunUntil([&] { return failed && ran; }));
  EXPECT_NE(failed->find("page failed on purpose"), std::string::npos) << *failed;
  EXPECT_EQ(*ran, "");
  EXPECT_FALSE(viewer.IsEnded());
}

TEST_F(PageBridgeTest, EscapeIsTheCancelOfAFramedWindowAndIgnoredByTheFramelessMainWindow)
{
  ServePage(kRecordingPage);
  FramedWindow framed;
  ASSERT_TRUE(framed.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return framed.m_completed; }));
  ASSERT_TRUE(UiTest::PressKeys(framed.GetGtkWindow(), "Escape"));
  EXPECT_TRUE(UiTest::RunUntil([&] { return Events(framed).find("App.OnCancel") != std::string::npos; }))
      << Events(framed);
  EXPECT_FALSE(framed.IsEnded()) << "the page decides what the cancel does";

  HTMLViewer viewer(kMainPage, "", MakeStrong<AppParams>(), &m_handoff);
  ASSERT_TRUE(viewer.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return viewer.IsPageReady(); }));
  ASSERT_TRUE(UiTest::PressKeys(viewer.GetGtkWindow(), "Escape"));
  UiTest::RunUntil([] { return false; }, 500);
  EXPECT_EQ(Events(viewer).find("App.OnCancel"), std::string::npos) << Events(viewer);
  EXPECT_FALSE(viewer.IsEnded());
}

TEST_F(PageBridgeTest, AlertIsTheLaunchersOwnMessageBoxWithTheCaption)
{
  ServePage(kRecordingPage);
  FramedWindow framed;
  ASSERT_TRUE(framed.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return framed.m_completed; }));

  // Whoever answers the message box: the user, as xdotool.
  Platform::StartResult user = Platform::StartProcess(
      "sh", {"-c", "xdotool search --sync --onlyvisible --name '^Caption$' windowfocus --sync key Return"},
      Platform::StartOptions::DetachedTool());
  ASSERT_TRUE(user) << user.m_error;
  testing::internal::CaptureStderr();
  webkit_web_view_evaluate_javascript(framed.GetHtmlCtrl().GetView(), "alert('Hello <b>'); window.krAlerted = 1;", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  bool answered = UiTest::RunUntil(
      [&] { return UiTest::Evaluate(framed.GetHtmlCtrl().GetView(), "window.krAlerted") == "1"; }, 20000);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered) << "the page went on once the box was answered";
  EXPECT_NE(shown.find("Caption: Hello <b>"), std::string::npos) << shown;
}

}  // namespace
