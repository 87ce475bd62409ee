// The first hop of the self-update against nginx: krtool release-launcher publishes a build, then commands
// 2700 (the torrent), 2701 (the files from the web seed) and 2702 (the check and the start of the copy) run
// through MainState. The published "Launcher.exe" is a shell script that writes down where and how it was
// started, standing for the copy's process.
#include "config/GlobalVar.h"
#include "documents/PatchServerDocuments.h"
#include "gamebase/GameVersion.h"
#include "launcher/app/LauncherVersion.h"
#include "launcher/states/CommandCodes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PatchServerFlowTest.h"
#include "xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Event = std::vector<std::string>;
using std::chrono_literals::operator""s;

// Publishes a launcher build with the real krtool, then drives the download commands and looks at
// the page events, the temporary folder and the trace left by the started program. SetUp prepares
// the installation and its version file first, because release-launcher takes that file as input.
// Tests that need a finished download call DownloadTheCopy, which waits for the event of each step
// before sending the next command. The started script writes started.txt into the installation,
// and that file's presence or absence tells whether the copy ran.
class LauncherDownloadFlowTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    // A global setting that outlives the test, so TearDown puts it back to false.
    GlobalVar("torrentLocalOnly").Set(true);
    m_tree.Write("bin/Launcher.exe", "old launcher");
    m_tree.Write("data/game.pak", PatternBytes(5000, 3));
    m_tree.Publish();
    m_params->m_modulePath = m_tree / "bin/Launcher.exe";

    // The script carries a launcher's version stamp, as a build does.
    WriteBytes(m_build / "Launcher.exe", "#!/bin/sh\n# " + std::string(LauncherVersion::kStampPrefix) +
                                             "7\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; echo \"env KR_AUTHKEY=${KR_AUTHKEY-<unset>}\"; } > '" +
                                             (m_tree / "started.txt") + "'\n");
    fs::permissions(m_build / "Launcher.exe", fs::perms(0755));
    WriteBytes(m_build / "libkr.so", PatternBytes(400000, 5));
    // The version given here has to equal the 7 stamped into the script above; a differing one
    // makes release-launcher fail, as a test below shows.
    TestSupport::ProcessOutcome published = TestSupport::RunProcess(
        {KRTOOL_PATH, "release-launcher", (m_server / "patch").string(), m_build.Path().string(), "--version", "7",
         "--key", KR_DEV_KEY_DIR "/dev.key.der", "--webseed", m_nginx->Url() + "patch/", "--game-version",
         m_tree / "Profiles/game.version"});
    ASSERT_EQ(published.m_exitCode, 0) << published.m_err;
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
  }

  // The temporary folders made under Patches/Temp.
  std::vector<fs::path> TemporaryFolders() const
  {
    std::vector<fs::path> folders;
    std::error_code error;
    // With the error_code overloads a missing Patches/Temp gives an empty list and no exception,
    // which the tests that expect no folder rely on.
    for (fs::directory_iterator entries(m_tree / "Patches/Temp", error); !error && entries != fs::directory_iterator();
         entries.increment(error))
      folders.push_back(entries->path());
    return folders;
  }

  void DownloadTheCopy()
  {
    // The files download starts only after the torrent has arrived, since each command builds on
    // the result of the one before.
    ASSERT_TRUE(Command(CommandCode::NewLauncher));
    ASSERT_TRUE(WaitForEvent("LauncherDownload.OnFinishTorrentDownload"));
    ASSERT_TRUE(Command(CommandCode::DownloadLauncher));
    ASSERT_TRUE(WaitForEvent("LauncherDownload.OnFinishFilesDownload", 90s)) << testing::PrintToString(EventNames());
  }

  TempFolder m_build;
};

TEST_F(LauncherDownloadFlowTest, ReleaseLauncherPublishesTheBuildWithTheReleasesVersionFileAndSetsTheVersion)
{
  CurrentVersion current;
  ASSERT_TRUE(Xml::ReadDocumentFile(m_server / "patch/CurrentVersion.xdb", current));
  // Only the launcher version is new; the game version stays 1.0.3, although the version file used
  // for the release says 1.2.3.
  EXPECT_EQ(current, (CurrentVersion{"1.0.3", "", "7"}));
  EXPECT_TRUE(fs::exists(m_server / "patch/Launcher.torrent"));
  Strong<Game::IGameVersion> version =
      Game::LoadGameVersion(Game::GameVersionFormat, (m_server / "patch/Launcher/").string(), "game.version", 0);
  ASSERT_TRUE(version);
  // The release's version and records, with the build's files as files of bin/.
  EXPECT_EQ(version->GetVersion(), "1.2.3");
  std::vector<std::string> listed;
  for (const Strong<Game::GameFolder>& folder : version->GetFolders())
    for (const Strong<Game::Content>& record : folder->m_contents)
      listed.push_back(folder->m_name + record->m_name + ":" + std::to_string(record->m_size));
  // The old bin/Launcher.exe of the installation is replaced in the listing by the build's file,
  // libkr.so is added, and data/game.pak is carried over with its 5000 bytes.
  EXPECT_EQ(listed, (std::vector<std::string>{"bin/Launcher.exe:" + std::to_string(fs::file_size(m_build / "Launcher.exe")),
                                              "bin/libkr.so:400000", "data/game.pak:5000"}));
}

TEST_F(LauncherDownloadFlowTest, ReleaseLauncherAnnouncesOnlyTheVersionTheBuildCarries)
{
  struct Case {
    const char* name;
    std::string program;  // BIN_DIR/Launcher.exe
    std::vector<std::string> version;  // the --version option, if any
    bool published;
    // The cases run in order against one server folder, so a refused release must leave the value
    // of the last successful one: the three failures all expect 8.2.
    std::string launcherVersion;  // announced in CurrentVersion.xdb
  };
  const std::string stamp(LauncherVersion::kStampPrefix);
  const Case cases[] = {
      {"the build's version", "# " + stamp + "8.1\n", {}, true, "8.1"},
      {"the same version given", stamp + "8.2", {"--version", "8.2"}, true, "8.2"},
      {"another version given", stamp + "8.3", {"--version", "9"}, false, "8.2"},
      {"no version in the build", "#!/bin/sh\n", {"--version", "9"}, false, "8.2"},
      {"two versions in the build", stamp + "8.4 " + stamp + "8.5", {}, false, "8.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(m_build / "Launcher.exe", c.program);
    std::vector<std::string> command = {KRTOOL_PATH, "release-launcher", (m_server / "patch").string(),
                                        m_build.Path().string(), "--key", KR_DEV_KEY_DIR "/dev.key.der",
                                        "--webseed", m_nginx->Url() + "patch/", "--game-version",
                                        m_tree / "Profiles/game.version"};
    // The option goes at the end of the command line; an empty list adds nothing, which leaves
    // krtool to take the version from the build.
    command.insert(command.end(), c.version.begin(), c.version.end());
    const TestSupport::ProcessOutcome published = TestSupport::RunProcess(command);
    EXPECT_EQ(published.m_exitCode == 0, c.published) << published.m_err;
    CurrentVersion current;
    ASSERT_TRUE(Xml::ReadDocumentFile(m_server / "patch/CurrentVersion.xdb", current));
    EXPECT_EQ(current.m_launcherVersion, c.launcherVersion);
  }
}

TEST_F(LauncherDownloadFlowTest, TheCopyIsFetchedDownloadedCheckedAndStartedWithTheInstallationRoot)
{
  ASSERT_NO_FATAL_FAILURE(DownloadTheCopy());
  EXPECT_EQ(EventNames().at(0), "LauncherDownload.OnStartTorrentDownload");
  EXPECT_TRUE(FindEvent("LauncherDownload.OnStartFilesDownload"));
  ASSERT_EQ(TemporaryFolders().size(), 1u);
  const fs::path temporary = TemporaryFolders()[0];
  // rfind with position 0 matches only at the start, so this tests for the prefix LAUNCHER.
  EXPECT_EQ(temporary.filename().string().rfind("LAUNCHER", 0), 0u) << temporary;
  EXPECT_EQ(ReadBytes(temporary / "Launcher.torrent"), ReadBytes(m_server / "patch/Launcher.torrent"));

  // Set just for this command and cleared after it, so that the key does not reach later starts in
  // the same test process.
  AuthKey() = "the key";
  EXPECT_TRUE(Command(CommandCode::RunDownloadedLauncher, "1"));
  AuthKey().clear();
  // The running launcher closes its window once the copy is started, which makes room for the copy
  // to replace it.
  EXPECT_EQ(m_window.m_closed, std::vector<IMainWindow::Result>{IMainWindow::Result::Cancel});
  const fs::path started = m_tree / "started.txt";
  // Waits at most 500 x 10 ms, about 5 seconds, for the script to begin.
  for (int i = 0; i < 500 && !fs::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The shell creates the output file before the commands write to it, so its existence does not
  // yet mean that it is complete.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The key travels in the copy's environment, never among its arguments.
  EXPECT_EQ(ReadWholeFile(started), fs::canonical(temporary / "Launcher").string() + "\n/update\n" +
                                        fs::path(m_tree.Root()).parent_path().string() +
                                        "\nenv KR_AUTHKEY=the key\n");
}

TEST_F(LauncherDownloadFlowTest, ACopyThatDiffersFromItsVersionFileIsDeletedAndNeverStarted)
{
  ASSERT_NO_FATAL_FAILURE(DownloadTheCopy());
  ASSERT_EQ(TemporaryFolders().size(), 1u);
  const fs::path program = TemporaryFolders()[0] / "Launcher/Launcher.exe";
  std::string script = ReadWholeFile(program);
  // Replaces the final newline with a space, so the size stays the same and the script could still
  // run; only the check can stop it.
  script.back() = ' ';
  WriteBytes(program, script);

  // Code 2 is also a valid action, so the refusal comes from the changed file and not from the
  // argument.
  EXPECT_FALSE(Command(CommandCode::RunDownloadedLauncher, "2"));
  EXPECT_EQ(PageEvents().back(), Event{"LauncherDownload.OnTorrentError"});
  EXPECT_TRUE(TemporaryFolders().empty());
  EXPECT_TRUE(m_window.m_closed.empty());
  // Gives a wrongly started script time to leave its file; without the wait the next line could
  // pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(m_tree / "started.txt"));
}

TEST_F(LauncherDownloadFlowTest, AnActionCodeOtherThanUpdateOrReinstallStartsNothing)
{
  ASSERT_NO_FATAL_FAILURE(DownloadTheCopy());
  EXPECT_FALSE(Command(CommandCode::RunDownloadedLauncher, "3"));
  EXPECT_TRUE(m_window.m_closed.empty());
}

TEST_F(LauncherDownloadFlowTest, AMissingTorrentIsALogicErrorAndAServerThatIsDownAServerError)
{
  // The server still runs but no longer has the torrent, unlike the second half, where nobody
  // answers.
  fs::remove(m_server / "patch/Launcher.torrent");
  ASSERT_TRUE(Command(CommandCode::NewLauncher));
  EXPECT_EQ(WaitForEvent("LauncherDownload.OnLogicError"), (Event{"LauncherDownload.OnLogicError", "-4"}));

  m_nginx.reset();
  // Drops the events of the first attempt, so that the wait below sees only those of the second.
  m_window.m_calls.clear();
  ASSERT_TRUE(Command(CommandCode::NewLauncher));
  EXPECT_EQ(WaitForEvent("LauncherDownload.OnServerError"), (Event{"LauncherDownload.OnServerError", "8"}));
  // Neither failed attempt may leave its temporary folder behind.
  EXPECT_TRUE(TemporaryFolders().empty());
}

}  // namespace
