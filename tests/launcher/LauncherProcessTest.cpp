// Launcher.exe as a process, started in a small game folder made by each test.

#include "UiEnvironment.h"
#include "launcher/app/AppParams.h"
#include "launcher/app/LauncherApp.h"
#include "launcher/ui/HTMLViewer.h"
#include "platform/MainLoop.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A game folder: <root>/<launcherFolder>/Launcher.exe, Profiles/, Personal/.
class LauncherProcessTest : public testing::Test {
protected:
  void SetUp() override
  {
    m_root = fs::path(UiTest::ScratchFolder()) /
             (std::string("game-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_root / "Profiles");
    fs::create_directories(m_root / "Personal");
  }
  void TearDown() override
  {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

  fs::path InstallLauncher(const std::string& folder, const char* program = KR_LAUNCHER_EXE)
  {
    fs::create_directories(m_root / folder);
    fs::path exe = m_root / folder / "Launcher.exe";
    fs::copy_file(program, exe, fs::copy_options::overwrite_existing);
    return exe;
  }

  // Starts the launcher with its output going to files of the game folder.
  void Start(const fs::path& exe, bool withDisplay, const std::vector<std::string>& args = {})
  {
    std::vector<char*> argv = {const_cast<char*>(exe.c_str())};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      int out = open((m_root / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open((m_root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (!withDisplay)
        unsetenv("DISPLAY");
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
  }

  // The exit code once the launcher ended (the main loop runs meanwhile); none when it still runs.
  std::optional<int> WaitForExit(unsigned timeoutMs = 20000)
  {
    int status = 0;
    bool ended = false;
    UiTest::RunUntil([&] { return ended = ended || waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs);
    if (!ended)
      return std::nullopt;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Stderr() { return ReadFile(m_root / "stderr.txt"); }

  fs::path m_root;
  pid_t m_pid = -1;
};

TEST_F(LauncherProcessTest, OutsideABinFolderExitsWithoutWindowOrMessage)
{
  fs::path exe = InstallLauncher("launcher");
  Start(exe, true);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(Stderr(), "");
}

TEST_F(LauncherProcessTest, SecondLauncherRaisesTheFirstAndExits)
{
  std::unique_ptr<Platform::InstanceLock> lock = Platform::InstanceLock::Take(LauncherApp::InstanceName(m_root));
  ASSERT_TRUE(lock) << "another launcher runs on this installation";
  std::vector<std::string> handoff;
  HTMLViewer first("vfs://Launcher/res/launcher.htm", "", MakeStrong<AppParams>(), &handoff);
  ASSERT_TRUE(first.Create());
  ASSERT_TRUE(UiTest::RunUntil([&] { return first.IsPageReady(); }));
  gtk_widget_hide(GTK_WIDGET(first.GetGtkWindow()));
  ASSERT_FALSE(gtk_widget_get_visible(GTK_WIDGET(first.GetGtkWindow())));

  Start(InstallLauncher("bin"), true);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_TRUE(UiTest::RunUntil([&] { return gtk_widget_get_visible(GTK_WIDGET(first.GetGtkWindow())); }, 2000));
}

TEST_F(LauncherProcessTest, NamesTakenByAnotherUsersProcessNeitherFoolNorSilenceTheLauncher)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  fs::path exe = InstallLauncher("bin");
  fs::path command = m_root / "Patches" / "patching.cmd";
  struct Case {
    std::string name;  // what the other user's process holds
    std::optional<int> exitCode;
    bool message;      // the launcher says who holds its name
  };
  const Case cases[] = {
      // The one machine-wide name of old: it no longer keeps anybody's launcher from starting.
      {LauncherApp::kInstanceName, 0, false},
      // This user's and installation's own name: not taken for a running launcher, and not left silently.
      {LauncherApp::InstanceName(m_root), 1, true},
  };
  for (const Case& c : cases) {
    fs::create_directories(command.parent_path());
    std::ofstream(command) << "stale";
    TestSupport::OtherUserProcess squatter([&] { return Platform::InstanceLock::Take(c.name).release() ? 0 : 1; });
    ASSERT_EQ(squatter.Result(), 0) << c.name;
    Start(exe, false);
    EXPECT_EQ(WaitForExit(), c.exitCode) << c.name;
    EXPECT_EQ(Stderr().find("uid " + std::to_string(TestSupport::kOtherUser)) != std::string::npos, c.message)
        << Stderr();
    EXPECT_EQ(fs::exists(command), c.message) << "the start went on past the single instance: " << c.name;
  }
}

TEST_F(LauncherProcessTest, TwoUsersRunTheirOwnLaunchersAtOnce)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  // Two installations, one of root's and one of the other user's, each with a page that only confirms
  // readiness (the built-in one would ask the patch server, off this machine).
  const fs::path roots[] = {m_root / "root's", m_root / "other's"};
  std::vector<fs::path> exes;
  for (const fs::path& root : roots) {
    for (const char* folder : {"bin/Resources/Launcher/res", "Profiles", "Personal", "home"})
      fs::create_directories(root / folder);
    std::ofstream(root / "bin/Resources/Launcher/res/launcher.htm")
        << "<html><body><script>function MessageProc(a) { location.href = 'app:666'; }</script></body></html>";
    fs::copy_file(KR_LAUNCHER_EXE, root / "bin/Launcher.exe");
    exes.push_back(root / "bin/Launcher.exe");
  }
  ASSERT_EQ(lchown(roots[1].c_str(), TestSupport::kOtherUser, TestSupport::kOtherUser), 0);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(roots[1]))
    ASSERT_EQ(lchown(entry.path().c_str(), TestSupport::kOtherUser, TestSupport::kOtherUser), 0);

  std::vector<pid_t> launchers;
  for (size_t i = 0; i < exes.size(); ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string home = (roots[i] / "home").string();
      for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        setenv(name, home.c_str(), 1);
      unsetenv("XDG_RUNTIME_DIR");
      const int out = open((roots[i] / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      if (i == 1 && !TestSupport::BecomeOtherUser())
        _exit(126);
      execl(exes[i].c_str(), exes[i].c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    launchers.push_back(pid);
  }
  for (size_t i = 0; i < launchers.size(); ++i) {
    std::string findWindow = "xdotool search --onlyvisible --pid " + std::to_string(launchers[i]) + " >/dev/null";
    bool windowShown = false;
    int status = -1;
    UiTest::RunUntil([&] {
      windowShown = std::system(findWindow.c_str()) == 0;
      return windowShown || waitpid(launchers[i], &status, WNOHANG) == launchers[i];
    }, 30000);
    EXPECT_TRUE(windowShown) << roots[i] << " (wait status " << status << "): " << ReadFile(roots[i] / "output.txt");
    // The visible window is the main one, not a message box of a launcher that stops.
    EXPECT_EQ(ReadFile(roots[i] / "output.txt").find("Launcher.exe: "), std::string::npos)
        << ReadFile(roots[i] / "output.txt");
  }
  for (pid_t pid : launchers) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST_F(LauncherProcessTest, RestartedLauncherWaitsForItsSlowClosingParentAndRuns)
{
  fs::path exe = fs::canonical(InstallLauncher("bin"));
  // A page that only confirms readiness (the built-in one would ask the patch server, off this machine).
  fs::create_directories(m_root / "bin/Resources/Launcher/res");
  std::ofstream(m_root / "bin/Resources/Launcher/res/launcher.htm")
      << "<html><body><script>function MessageProc(a) { location.href = 'app:666'; }</script></body></html>";
  // The old launcher holds the instance name longer than the new one's two attempts to take it.
  Start(InstallLauncher("old", KR_SLOW_CLOSING_LAUNCHER), true, {exe.string(), "3000"});
  std::vector<pid_t> started;
  ASSERT_TRUE(UiTest::RunUntil([&] { return !(started = Platform::FindProcessesByExecutable(exe)).empty(); }));
  pid_t restarted = started.front();
  EXPECT_EQ(WaitForExit(), 0) << Stderr();

  // Having waited for its parent, the new launcher takes the name and opens its window instead of taking
  // the old one for a second launcher and leaving.
  std::string findWindow = "xdotool search --onlyvisible --pid " + std::to_string(restarted) + " >/dev/null";
  bool windowShown = false;
  UiTest::RunUntil([&] {
    windowShown = std::system(findWindow.c_str()) == 0;
    return windowShown || Platform::ProcessExecutablePath(restarted).empty();
  }, 30000);
  EXPECT_TRUE(windowShown) << Stderr();
  Platform::KillProcess(restarted);
  Platform::WaitForProcessExit(restarted, 5000);
}

TEST_F(LauncherProcessTest, PageThatNeverConfirmsReadinessLeadsToMessage151)
{
  fs::path exe = InstallLauncher("bin");
  // A newer file on disk under Resources/ replaces the page of the built-in archive.
  fs::create_directories(m_root / "bin/Resources/Launcher/res");
  std::ofstream(m_root / "bin/Resources/Launcher/res/launcher.htm") << "<html><body>no handshake</body></html>";
  Start(exe, true);

  std::string message = "Launcher.exe: " + Resources::LoadString(StringId::MessagePageNotReady) + "\n";
  ASSERT_TRUE(UiTest::RunUntil([&] { return Stderr().find(message) != std::string::npos; }, 30000)) << Stderr();
  // The message box waits for the user.
  EXPECT_FALSE(WaitForExit(300));
  ASSERT_EQ(std::system("xdotool search --sync --onlyvisible --name '^Launcher.exe$' windowfocus --sync key Return"), 0);
  EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(LauncherProcessTest, PatchCommandThatCannotBeDeletedLeadsToMessage132)
{
  fs::path exe = InstallLauncher("bin");
  // A folder with contents stands for a locked file: it cannot be deleted, not even by root.
  fs::path command = m_root / "Patches" / "patching.cmd";
  fs::create_directories(command);
  std::ofstream(command / "inside") << "x";
  Start(exe, false);

  EXPECT_EQ(WaitForExit(), 0);
  std::string message = Resources::LoadString(StringId::MessageFileLocked);
  message.replace(message.find("%s"), 2, fs::canonical(command).string());
  EXPECT_EQ(Stderr(), "Launcher.exe: " + message + "\n");
  EXPECT_TRUE(fs::exists(command / "inside"));
}

TEST_F(LauncherProcessTest, StalePatchCommandIsDeleted)
{
  fs::path exe = InstallLauncher("bin");
  fs::path command = m_root / "Patches" / "patching.cmd";
  fs::create_directories(command.parent_path());
  std::ofstream(command) << "stale";
  Start(exe, false);

  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_FALSE(fs::exists(command));
  EXPECT_EQ(Stderr().find("Launcher.exe:"), std::string::npos) << Stderr();
}

TEST_F(LauncherProcessTest, DevelopmentKeyBuildWarnsAtEveryStart)
{
  // The tests are built with the default key, the development one; even a start that ends at once warns.
  Start(InstallLauncher("launcher"), false);
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_NE(ReadFile(m_root / "stdout.txt").find("Development build: game version files are checked with the development key"),
            std::string::npos);
}

}  // namespace
