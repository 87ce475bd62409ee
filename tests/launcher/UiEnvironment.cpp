#include "UiEnvironment.h"

#include "launcher/ui/VfsScheme.h"
#include "platform/gui/Display.h"
#include "platform/MainLoop.h"
#include "resources/PageArchive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

// Last: the X headers define macros (None, Bool) that clash with the test framework.
#include <gdk/gdkx.h>

namespace UiTest {

namespace {

std::string g_scratch;

class Environment : public testing::Environment {
public:
  void SetUp() override
  {
    g_scratch = (std::filesystem::temp_directory_path() / ("kr-ui-" + std::to_string(getpid()))).string();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
      std::string folder = g_scratch + "/" + name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    if (!getenv("DISPLAY") || !*getenv("DISPLAY"))
      StartXvfb();
    ASSERT_TRUE(Platform::OpenDisplay()) << "no display";
    VfsScheme::MountResources(g_scratch + "/Resources/", "LauncherResources.pak", Resources::PageArchive());
  }

  void TearDown() override
  {
    VfsScheme::UnmountResources();
    if (m_xvfb > 0) {
      kill(m_xvfb, SIGTERM);
      waitpid(m_xvfb, nullptr, 0);
    }
    std::error_code error;
    std::filesystem::remove_all(g_scratch, error);
  }

private:
  // An X server of our own; it writes its display number to the pipe once it accepts clients.
  void StartXvfb()
  {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    m_xvfb = fork();
    if (m_xvfb == 0) {
      close(pipeFds[0]);
      std::string fd = std::to_string(pipeFds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    // Read up to the line end: the number and the line end may come in separate writes, and closing the
    // pipe early would make the server fail on the second one.
    std::string number;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
  }

  pid_t m_xvfb = -1;
};

[[maybe_unused]] const auto* g_environment = testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs)
{
  uint64_t end = Platform::MonotonicMilliseconds() + timeoutMs;
  while (!done() && Platform::MonotonicMilliseconds() < end)
    Platform::RunMainLoopFor(10);
  return done();
}

std::string Evaluate(WebKitWebView* view, const std::string& script)
{
  struct Outcome {
    bool m_done = false;
    std::string m_json;
  } outcome;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) {
          gchar* json = jsc_value_to_json(value, 0);
          out->m_json = json ? json : "undefined";
          g_free(json);
          g_object_unref(value);
        }
        out->m_done = true;
      },
      &outcome);
  RunUntil([&] { return outcome.m_done; });
  return outcome.m_json;
}

bool PressKeys(GtkWindow* window, const std::string& keys)
{
  unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)));
  std::string command = "xdotool windowfocus --sync " + std::to_string(xid) + " key " + keys;
  bool pressed = std::system(command.c_str()) == 0;
  Platform::RunMainLoopFor(100);
  return pressed;
}

const std::string& ScratchFolder()
{
  return g_scratch;
}

}  // namespace UiTest
