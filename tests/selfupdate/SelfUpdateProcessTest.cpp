// The self-update end to end with the real Launcher.exe in three processes against nginx, under Xvfb. Each
// launcher build carries a page script on disk (Resources/Launcher/res/launcher.js, which wins over the
// built-in archive) that drives its hop as the page does and leaves marks through command 9000 (the saved
// login of Personal/Global.cfg), so the test can tell the builds and the outcomes apart:
//   the installed (old) build: 25 → 2700 → 2701 → 2702 with the action code;
//   the published (new) build: 25 → installed → 26 in the copy; "new:ready" in the installed launcher.
#include "UiEnvironment.h"
#include "documents/PatchServerDocuments.h"
#include "platform/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameTree.h"
#include "tests/support/NginxServer.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kOldDriver[] = R"(
"use strict";
function Mark(text) { App.Send(9000, "old:" + text); }
Page.On("AppReady", function () { App.Send(666); App.Send(25); });
Page.On("LauncherUpdate.OnNoNeedUpdate", function () { Mark("started"); App.Send(2700); });
Page.On("LauncherDownload.OnFinishTorrentDownload", function () { App.Send(2701); });
Page.On("LauncherDownload.OnFinishFilesDownload", function () { App.Send(2702, "ACTION"); });
["LauncherDownload.OnServerError", "LauncherDownload.OnLogicError", "LauncherDownload.OnTorrentError",
 "LauncherDownload.OnDownloadCompleteTimeout", "Launcher.OnAccessRightsError", "Launcher.OnDiskSpaceError"]
  .forEach(function (name) {
    Page.On(name, function (args) { Mark([name].concat(args).join(" ")); App.Send(1002); });
  });
)";

constexpr char kNewDriver[] = R"(
"use strict";
function Mark(text) { App.Send(9000, "new:" + text); }
Page.On("AppReady", function () { App.Send(666); App.Send(25); });
Page.On("LauncherUpdate.OnUpdated", function () { App.Send(26); });
Page.On("LauncherUpdate.OnNotUpdated", function () { Mark("not updated"); App.Send(1002); });
Page.On("LauncherUpdate.OnLockedFiles", function (args) { Mark("locked " + args.join(" ")); App.Send(1002); });
Page.On("LauncherUpdate.OnNoNeedUpdate", function () { Mark("ready"); App.Send(1002); });
)";

constexpr char kDriverPath[] = "Resources/Launcher/res/launcher.js";

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(240))
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string ReadText(const fs::path& path)
{
  std::error_code error;
  return fs::exists(path, error) ? ReadWholeFile(path) : std::string();
}

class SelfUpdateProcessTest : public testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_nginx.IsReady());
    // The installed launcher, version 1.0.3 of the game.
    WriteBuild(m_tree / "bin", "old build", OldDriver("1"));
    m_tree.Write("bin/KRgame.exe", "game");
    m_tree.Write("data/base.pak", PatternBytes(3000, 1));
    m_tree.Write("data/mods/my.pak", "my mod");
    m_tree.Write("Profiles/Launcher.cfg", "hostIP = \"127.0.0.1\"\nhostPath = \"/patch/\"\nhostPort = " +
                                              std::to_string(m_nginx.Port()) + "\ntorrentLocalOnly = true\n");
    m_tree.WriteVersion(m_tree.Describe(), "1.0.3");
    m_oldVersionFile = ReadText(m_tree / "Profiles/game.version");
    WriteBytes(m_server / "patch/CurrentVersion.xdb", Xml::WriteDocument(CurrentVersion{"1.0.3", "", ""}));
    // The new build: the same program, another page script and files of its own.
    WriteBuild(m_newBuild.Path(), "new build", kNewDriver);
    WriteBytes(m_newBuild / "Big.pak", PatternBytes(kBigSize, 9));
  }
  void TearDown() override
  {
    // Whatever is left of the chain: the copies and the installed launcher.
    for (const fs::path& program : LauncherPrograms())
      for (pid_t pid : Platform::FindProcessesByExecutable(program.string()))
        Platform::KillProcess(pid);
    if (m_first > 0) {
      kill(m_first, SIGKILL);
      waitpid(m_first, nullptr, 0);
    }
  }

  static std::string OldDriver(const std::string& action)
  {
    std::string script = kOldDriver;
    script.replace(script.find("ACTION"), 6, action);
    return script;
  }

  static void WriteBuild(const fs::path& folder, const std::string& tag, const std::string& driver)
  {
    fs::create_directories(folder);
    fs::copy_file(KR_LAUNCHER_EXE, folder / "Launcher.exe", fs::copy_options::overwrite_existing);
    WriteBytes(folder / "build.txt", tag);
    WriteBytes(folder / kDriverPath, driver);
  }

  void Publish()
  {
    TestSupport::ProcessOutcome published = TestSupport::RunProcess(
        {KRTOOL_PATH, "release-launcher", (m_server / "patch").string(), m_newBuild.Path().string(),
         "--key", KR_DEV_KEY_DIR "/dev.key.der", "--webseed", m_nginx.Url() + "patch/", "--game-version",
         m_tree / "Profiles/game.version"});
    ASSERT_EQ(published.m_exitCode, 0) << published.m_err;
  }

  // Starts the installed launcher; its output, and that of the launchers it starts, goes to a log.
  void StartInstalled()
  {
    if (m_first > 0)
      waitpid(m_first, nullptr, 0);
    const std::string program = m_tree / "bin/Launcher.exe";
    const std::string log = (m_logs / "launchers.log").string();
    m_first = fork();
    if (m_first == 0) {
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  // The marks the launchers of the installation left (the login saved last).
  std::string Marks() const { return ReadText(m_tree / "Personal/Global.cfg"); }
  bool WaitForMark(const std::string& mark) { return WaitFor([&] { return Marks().find(mark) != std::string::npos; }); }
  // The launchers' output, and the marks of the copies (their settings are their temporary folder's).
  std::string Log() const
  {
    std::string log = ReadText(m_logs / "launchers.log");
    for (const std::string& folder : TemporaryFolders())
      log += folder + ": " + ReadText(fs::path(m_tree / "Patches/Temp") / folder / "Personal/Global.cfg");
    return log;
  }

  std::set<std::string> TemporaryFolders() const
  {
    std::set<std::string> folders;
    std::error_code error;
    for (fs::directory_iterator entries(m_tree / "Patches/Temp", error); !error && entries != fs::directory_iterator();
         entries.increment(error))
      folders.insert(entries->path().filename().string());
    return folders;
  }

  std::vector<fs::path> LauncherPrograms() const
  {
    std::vector<fs::path> programs = {fs::path(m_tree / "bin/Launcher.exe")};
    for (const std::string& folder : TemporaryFolders())
      programs.push_back(fs::path(m_tree / "Patches/Temp") / folder / "Launcher/Launcher.exe");
    return programs;
  }

  // The installation's bin/ is the new build.
  void ExpectNewBuildInstalled() const
  {
    EXPECT_EQ(ReadText(m_tree / "bin/build.txt"), "new build");
    EXPECT_EQ(ReadText(m_tree / ("bin/" + std::string(kDriverPath))), kNewDriver);
    EXPECT_EQ(ReadBytes(m_tree / "bin/Launcher.exe"), ReadBytes(KR_LAUNCHER_EXE));
    EXPECT_EQ(ReadText(m_tree / "bin/Big.pak"), PatternBytes(kBigSize, 9));
    EXPECT_TRUE(fs::status(m_tree / "bin/Launcher.exe").permissions() == fs::status(KR_LAUNCHER_EXE).permissions());
    EXPECT_EQ(ReadText(m_tree / "Profiles/game.version"), ReadText(m_server / "patch/Launcher/game.version"));
    EXPECT_NE(ReadText(m_tree / "Profiles/game.version"), m_oldVersionFile);
  }

  static constexpr size_t kBigSize = 96 << 20;

  GameTree m_tree;
  TempFolder m_server;
  TempFolder m_newBuild;
  // Outside the installation, which a reinstall empties.
  TempFolder m_logs;
  TestSupport::NginxServer m_nginx{m_server.Path()};
  std::string m_oldVersionFile;
  pid_t m_first = -1;
};

TEST_F(SelfUpdateProcessTest, UpdateRunsThroughThreeProcessesAndDeletesTheTemporaryCopy)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  StartInstalled();

  ASSERT_TRUE(WaitForMark("new:ready")) << Marks() << Log();
  EXPECT_TRUE(WaitFor([&] { return TemporaryFolders().empty(); }, std::chrono::seconds(10))) << Log();
  ExpectNewBuildInstalled();
  // An update leaves the rest of the installation as it was.
  EXPECT_EQ(ReadText(m_tree / "bin/KRgame.exe"), "game");
  EXPECT_EQ(ReadText(m_tree / "data/base.pak"), PatternBytes(3000, 1));
  int status = 0;
  ASSERT_EQ(waitpid(m_first, &status, 0), m_first);
  m_first = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SelfUpdateProcessTest, ReinstallEmptiesTheInstallationButKeepsPersonalFoldersAndMods)
{
  WriteBytes(m_tree / ("bin/" + std::string(kDriverPath)), OldDriver("2"));
  m_tree.Write("Personal/Screenshots/shot.png", "picture");
  ASSERT_NO_FATAL_FAILURE(Publish());
  StartInstalled();

  ASSERT_TRUE(WaitForMark("new:ready")) << Marks() << Log();
  EXPECT_TRUE(WaitFor([&] { return TemporaryFolders().empty(); }, std::chrono::seconds(10))) << Log();
  ExpectNewBuildInstalled();
  EXPECT_EQ(ReadText(m_tree / "Personal/Screenshots/shot.png"), "picture");
  EXPECT_EQ(ReadText(m_tree / "data/mods/my.pak"), "my mod");
  EXPECT_FALSE(fs::exists(m_tree / "bin/KRgame.exe"));
  EXPECT_FALSE(fs::exists(m_tree / "data/base.pak"));
}

TEST_F(SelfUpdateProcessTest, ATargetHeldByARunningProcessStopsTheInstallationBeforeAnythingIsCopied)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  const std::string held = m_tree / "bin/build.txt";
  TestSupport::ChildProcess holder({"sh", "-c", "exec 3>>\"$1\" && exec sleep 1000", "holder", held});
  StartInstalled();

  // The copy reports into its own game root's settings file, whose folder the launcher does not make; it is
  // made once the copy runs (before, it would be one more folder in the download folder).
  fs::path personal;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& folder : TemporaryFolders()) {
      const fs::path copy = fs::path(m_tree / "Patches/Temp") / folder / "Launcher/Launcher.exe";
      std::error_code error;
      const fs::path running = fs::canonical(copy, error);
      if (!error && !Platform::FindProcessesByExecutable(running.string()).empty())
        personal = fs::path(m_tree / "Patches/Temp") / folder / "Personal";
    }
    return !personal.empty();
  })) << Log();
  fs::create_directories(personal);
  std::string copyMarks;
  ASSERT_TRUE(WaitFor([&] {
    copyMarks = ReadText(personal / "Global.cfg");
    return copyMarks.find("new:locked") != std::string::npos;
  })) << Log();
  EXPECT_NE(copyMarks.find("new:locked " + fs::path(m_tree.Root()).parent_path().string() + "/bin/build.txt"),
            std::string::npos)
      << copyMarks;
  EXPECT_EQ(ReadText(m_tree / "bin/build.txt"), "old build");
  EXPECT_EQ(ReadText(m_tree / ("bin/" + std::string(kDriverPath))), OldDriver("1"));
  EXPECT_FALSE(fs::exists(m_tree / "bin/Big.pak"));
  EXPECT_EQ(ReadText(m_tree / "Profiles/game.version"), m_oldVersionFile);
}

TEST_F(SelfUpdateProcessTest, ATamperedCopyIsRefusedAndDeletedBeforeItRuns)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  // The server's copy changed after it was signed, with a torrent that matches the change.
  WriteBytes(m_server / "patch/Launcher/build.txt", "evil build");
  TestSupport::ProcessOutcome torrent =
      TestSupport::RunProcess({KRTOOL_PATH, "torrent", "make", (m_server / "patch/Launcher").string(),
                               (m_server / "patch/Launcher.torrent").string(), "--v1", "--webseed",
                               m_nginx.Url() + "patch/"});
  ASSERT_EQ(torrent.m_exitCode, 0) << torrent.m_err;
  StartInstalled();

  ASSERT_TRUE(WaitForMark("old:LauncherDownload.OnTorrentError")) << Marks() << Log();
  EXPECT_TRUE(TemporaryFolders().empty());
  EXPECT_EQ(ReadText(m_tree / "bin/build.txt"), "old build");
  EXPECT_EQ(ReadText(m_tree / "Profiles/game.version"), m_oldVersionFile);
  EXPECT_NE(Log().find("Downloaded launcher refused: build.txt differs"), std::string::npos) << Log();
}

TEST_F(SelfUpdateProcessTest, ACopyKilledWhileInstallingLeavesALauncherThatStartsAndUpdatesAgain)
{
  ASSERT_NO_FATAL_FAILURE(Publish());
  StartInstalled();

  // The copy writes its files in name order, the big one first, each beside its target.
  const auto writingBig = [&] {
    std::error_code error;
    for (fs::directory_iterator entries(m_tree / "bin", error); !error && entries != fs::directory_iterator();
         entries.increment(error))
      if (entries->path().filename().string().rfind("Big.pak.tmp", 0) == 0)
        return true;
    return false;
  };
  ASSERT_TRUE(WaitFor(writingBig)) << Log();
  ASSERT_EQ(TemporaryFolders().size(), 1u);
  const std::string killed = *TemporaryFolders().begin();
  const fs::path copy = fs::path(m_tree / "Patches/Temp") / killed / "Launcher/Launcher.exe";
  const std::vector<pid_t> copies = Platform::FindProcessesByExecutable(fs::canonical(copy).string());
  ASSERT_EQ(copies.size(), 1u);
  ASSERT_TRUE(Platform::KillProcess(copies[0]));
  ASSERT_TRUE(WaitFor([&] { return Platform::FindProcessesByExecutable(fs::canonical(copy).string()).empty(); }));

  // Every file is old or whole and new; the version file is still the old one.
  EXPECT_FALSE(fs::exists(m_tree / "bin/Big.pak"));
  EXPECT_EQ(ReadText(m_tree / "bin/build.txt"), "old build");
  EXPECT_EQ(ReadBytes(m_tree / "bin/Launcher.exe"), ReadBytes(KR_LAUNCHER_EXE));
  EXPECT_EQ(ReadText(m_tree / "Profiles/game.version"), m_oldVersionFile);

  fs::remove(m_tree / "Personal/Global.cfg");
  StartInstalled();
  ASSERT_TRUE(WaitForMark("new:ready")) << Marks() << Log();
  ExpectNewBuildInstalled();
  // The second attempt's copy is gone; the killed one's stays until a later clean-up.
  EXPECT_TRUE(WaitFor([&] { return TemporaryFolders() == std::set<std::string>{killed}; }, std::chrono::seconds(10)));
}

}  // namespace
