// Start-up of the launcher's window, from process start to the page's readiness command 666, against a
// bare GTK + WebKitGTK program that shows the same page from a folder (a plain "vfs" scheme over the files)
// and answers the same handshake. Each iteration starts a fresh process of each kind, in turns; the ratio
// launcher / bare is printed at the end (target: at most 1.3).
//
// Needs a display; without one it runs itself again under xvfb-run.

#include "launcher/app/AppParams.h"
#include "launcher/app/StartupChecks.h"
#include "launcher/ui/HTMLViewer.h"
#include "launcher/ui/VfsScheme.h"
#include "platform/gui/Display.h"
#include "platform/MainLoop.h"
#include "resources/PageArchive.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

uint64_t NowNs()
{
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

void ReportReady()
{
  std::printf("%llu\n", static_cast<unsigned long long>(NowNs()));
  std::fflush(stdout);
  _exit(0);
}

// --- The launcher: its own start-up steps up to the window, then the window until the page is ready ----

int RunLauncherChild()
{
  Platform::OpenDisplay();
  Strong<AppParams> params(new AppParams);
  AppParams::Publish(params);
  params->LoadStartValues();
  RunStartupChecks(*params);
  VfsScheme::MountResources("Resources/", "LauncherResources.pak", Resources::PageArchive());
  std::vector<std::string> handoff;
  HTMLViewer viewer("vfs://Launcher/res/launcher.htm", Resources::LoadString(StringId::MainWindowKey), params,
                    &handoff);
  if (!viewer.Create())
    return 1;
  while (!viewer.IsPageReady())
    g_main_context_iteration(nullptr, TRUE);
  ReportReady();
  return 0;
}

// --- The bare program: a window, a web view, the same page from a folder -------------------------------

std::map<std::string, std::string> g_files;  // lower-case relative path -> real path

void IndexFolder(const fs::path& root)
{
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file())
      continue;
    std::string relative = fs::relative(entry.path(), root).string();
    std::transform(relative.begin(), relative.end(), relative.begin(), ::tolower);
    g_files[relative] = entry.path().string();
  }
}

void ServeFromFolder(WebKitURISchemeRequest* request, gpointer)
{
  std::string path = webkit_uri_scheme_request_get_uri(request);
  path = path.substr(path.find("//") + 2);
  std::transform(path.begin(), path.end(), path.begin(), ::tolower);
  auto found = g_files.find(path);
  gchar* contents = nullptr;
  gsize size = 0;
  if (found == g_files.end() || !g_file_get_contents(found->second.c_str(), &contents, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(contents, gssize(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, gint64(size), nullptr);
  g_object_unref(stream);
}

int RunBareChild(const char* folder)
{
  gtk_init(nullptr, nullptr);
  IndexFolder(folder);
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "vfs", ServeFromFolder, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 748, 589);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) -> gboolean {
                     if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
                       return FALSE;
                     WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     if (g_str_has_prefix(uri, "app:")) {
                       webkit_policy_decision_ignore(decision);
                       if (std::strcmp(uri, "app:666") == 0)
                         ReportReady();
                       return TRUE;
                     }
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* webView, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED)
                       webkit_web_view_evaluate_javascript(webView, "MessageProc([\"AppReady\"]);", -1, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr);
                   }),
                   nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vfs://Launcher/res/launcher.htm");
  gtk_widget_show_all(window);
  gtk_main();
  return 1;
}

// --- The parent: runs the children and measures -------------------------------------------------------

struct Setup {
  fs::path m_folder;        // scratch: game folder, XDG homes
  fs::path m_launcher;      // this program, copied into <folder>/game/bin
  std::string m_pageFolder; // the page archive's source folder
};

Setup& GetSetup()
{
  static Setup setup;
  return setup;
}

// Starts `args` and returns the nanoseconds from the start to the ready time the child printed; 0 on failure.
uint64_t TimeChild(const std::vector<std::string>& args)
{
  int output[2];
  if (pipe(output) != 0)
    return 0;
  uint64_t started = NowNs();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(output[1], STDOUT_FILENO);
    close(output[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (chdir(GetSetup().m_launcher.parent_path().c_str()) != 0)
      _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(output[1]);
  std::string text;
  char buffer[64];
  ssize_t length;
  while ((length = read(output[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, size_t(length));
  close(output[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  uint64_t ready = std::strtoull(text.c_str(), nullptr, 10);
  return ready > started ? ready - started : 0;
}

std::vector<double> g_launcherSeconds;
std::vector<double> g_bareSeconds;

void Measure(benchmark::State& state, const std::vector<std::string>& args, std::vector<double>* samples)
{
  for (auto _ : state) {
    uint64_t elapsed = TimeChild(args);
    if (elapsed == 0) {
      state.SkipWithError("the child did not report readiness");
      return;
    }
    state.SetIterationTime(double(elapsed) / 1e9);
    samples->push_back(double(elapsed) / 1e9);
  }
}

void BM_LauncherStartToReady(benchmark::State& state)
{
  Measure(state, {GetSetup().m_launcher.string(), "--child=launcher"}, &g_launcherSeconds);
}

void BM_BareWebKitStartToReady(benchmark::State& state)
{
  Measure(state, {GetSetup().m_launcher.string(), "--child=bare", GetSetup().m_pageFolder}, &g_bareSeconds);
}

BENCHMARK(BM_BareWebKitStartToReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherStartToReady)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrepareFolders()
{
  Setup& setup = GetSetup();
  setup.m_folder = fs::temp_directory_path() / ("kr-bench-startup-" + std::to_string(getpid()));
  fs::create_directories(setup.m_folder / "game/bin");
  fs::create_directories(setup.m_folder / "game/Profiles");
  fs::create_directories(setup.m_folder / "game/Personal");
  setup.m_launcher = setup.m_folder / "game/bin/Launcher.exe";
  fs::copy_file(fs::canonical("/proc/self/exe"), setup.m_launcher);
  setup.m_pageFolder = KR_PAGE_FOLDER;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    fs::path folder = setup.m_folder / name;
    fs::create_directories(folder);
    setenv(name, folder.c_str(), 1);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc >= 2 && std::strcmp(argv[1], "--child=launcher") == 0)
    return RunLauncherChild();
  if (argc >= 3 && std::strcmp(argv[1], "--child=bare") == 0)
    return RunBareChild(argv[2]);

  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
    std::vector<char*> again = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x1024x24")};
    again.insert(again.end(), argv, argv + argc);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
    std::perror("xvfb-run");
    return 1;
  }

  PrepareFolders();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double launcher = Median(g_launcherSeconds);
  double bare = Median(g_bareSeconds);
  if (launcher > 0 && bare > 0)
    std::printf("\nstart to command 666, median: launcher %.0f ms, bare WebKitGTK %.0f ms, ratio %.2f (target <= 1.3)\n",
                launcher * 1e3, bare * 1e3, launcher / bare);
  std::error_code error;
  fs::remove_all(GetSetup().m_folder, error);
  return 0;
}
