// The repair and the full-client download of a release published with `krtool release`, which nginx on
// 127.0.0.1 serves as the patch server: an installation of it is damaged, then healed through the state machine
// as the page drives it, and nginx's log shows that only the pieces of the damaged files were fetched. The
// launcher's session keeps to this machine (torrentLocalOnly).
#include "config/GlobalVar.h"
#include "launcher/states/CommandCodes.h"
#include "tests/repair/RepairRelease.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PatchServerFlowTest.h"
#include "tests/support/ReleaseTrees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using std::chrono_literals::operator""s;

class ReleaseRepairFlowTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    // The fixture's own documents give way to the published ones.
    fs::remove_all(ServerDir());
    WriteRelease(m_release, 1);
    const TestSupport::ProcessOutcome published = TestSupport::RunProcess(
        {KRTOOL_PATH, "release", ServerDir(), m_release.Root(), "--version", ReleaseVersion(1), "--key",
         std::string(KR_DEV_KEY_DIR) + "/dev.key.der", "--webseed", m_nginx->Url() + "patch/"});
    ASSERT_EQ(published.m_exitCode, 0) << published.m_err;
    GameTree launcher;
    launcher.Write("Launcher.exe", PatternBytes(20000, 1));
    ASSERT_NO_FATAL_FAILURE(RepairTest::PublishLauncherTorrent(launcher / "Launcher.exe", m_server.Path(), m_nginx->Url()));

    // Installed from the repair package, as an installer would.
    CopyTree(RepairTree(), m_tree.Root());
    ASSERT_EQ(FullCheckProblem(m_tree.Root()), "");
    m_installed = Contents(m_tree.Root());
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
  }

  std::string ServerDir() const { return (m_server / "patch").string(); }
  std::string RepairTree() const { return ServerDir() + "/repair/" + ReleaseVersion(1); }
  fs::path RepairTorrent() const { return ServerDir() + "/torrents/repair_" + ReleaseVersion(1) + ".torrent"; }

  // Every file under `root` but the download folder, with its size and a hash of its bytes.
  static std::map<std::string, std::string> Contents(const fs::path& root)
  {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      if (entry.is_regular_file() && !relative.starts_with("Patches/")) {
        const std::string bytes = ReadWholeFile(entry.path());
        files[relative] = std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>()(bytes));
      }
    }
    return files;
  }

  // Sends `code` and waits for the first of `ends`; that event's name, or what the page heard instead.
  std::string Step(int32_t code, const Strings& ends, std::chrono::seconds timeout = 60s)
  {
    m_window.m_calls.clear();
    const bool accepted = Command(code);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& end : ends)
        if (FindEvent(end))
          return end;
      if (!accepted)
        break;
      Platform::RunMainLoopFor(10);
    }
    return (accepted ? "no end; " : "refused; ") + testing::PrintToString(PageEvents());
  }

  // The bytes the web seed sent: requests for the repair package's files.
  uint64_t PackageBytesSent() const
  {
    uint64_t bytes = 0;
    for (const TestSupport::NginxServer::Request& request : m_nginx->Requests())
      if (request.uri.starts_with("/patch/repair/"))
        bytes += request.bytesSent;
    return bytes;
  }
  uint64_t SizeOf(const Strings& files) const
  {
    uint64_t bytes = 0;
    for (const std::string& file : files)
      bytes += fs::file_size(RepairTree() + "/" + file);
    return bytes;
  }

  // What the download folder holds after the work: the torrents the request wrote, nothing of the package.
  Strings PatchFolderFiles() const
  {
    Strings files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_params->m_patchesDir))
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), m_params->m_patchesDir).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }
  Strings ExpectedPatchFolderFiles() const { return {"Launcher.torrent", "torrents/repair_" + ReleaseVersion(1) + ".torrent"}; }

  GameTree m_release;
  std::map<std::string, std::string> m_installed;
};

TEST_F(ReleaseRepairFlowTest, RepairsEveryKindOfDamageFetchingOnlyThePiecesOfTheDamagedFiles)
{
  const Strings damaged = {"Data/Bin/blob10.bin", "Data/Bin/blob20.bin", "Data/textures.pak", "bin/readonly.cfg",
                           "Data/OldPlace/moved.bin"};
  m_tree.ChangeByte("Data/Bin/blob10.bin", 5000);
  fs::remove(m_tree / "Data/Bin/blob20.bin");
  fs::resize_file(m_tree / "Data/textures.pak", 0);
  const fs::path readOnly = m_tree / "bin/readonly.cfg";
  ASSERT_EQ(fs::status(readOnly).permissions() & fs::perms::owner_write, fs::perms::none) << "the release made it so";
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::add);
  m_tree.Write("bin/readonly.cfg", "setting = 99\n");
  fs::permissions(readOnly, fs::perms::owner_write, fs::perm_options::remove);
  fs::remove_all(m_tree / "Data/OldPlace");
  // An earlier repair killed while it copied left its temporary file beside a damaged file; a file of
  // another name stays.
  const fs::path leftover = m_tree / ("Data/Bin/blob10.bin.tmp" + std::to_string(TestSupport::EndedProcessId()) + ".0");
  const fs::path foreign = m_tree / "Data/Bin/blob10.bin.tmp";
  WriteBytes(leftover, "half a copy");
  WriteBytes(foreign, "the player's");

  ASSERT_EQ(Step(CommandCode::FullCheckRun, {"FullCheck.OnComplete", "FullCheck.OnSuccess"}), "FullCheck.OnComplete");
  Strings listed;
  const Strings complete = *FindEvent("FullCheck.OnComplete");
  for (size_t i = 1; i + 3 < complete.size(); i += 4)
    listed.push_back(complete[i]);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), std::set<std::string>(damaged.begin(), damaged.end()));

  ASSERT_EQ(Step(CommandCode::RipRequest, {"Repair.OnAnswer", "Repair.OnServerError", "Repair.OnLogicError"}),
            "Repair.OnAnswer");
  ASSERT_EQ(Step(CommandCode::RipDownload, {"Repair.OnDownloadComplete", "Repair.OnError"}), "Repair.OnDownloadComplete");
  ASSERT_EQ(Step(CommandCode::RipApply, {"Repair.OnSuccess", "Repair.OnFail"}), "Repair.OnSuccess");

  EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");
  EXPECT_EQ(Step(CommandCode::FullCheckRun, {"FullCheck.OnSuccess", "FullCheck.OnComplete"}), "FullCheck.OnSuccess");
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::remove(foreign));
  EXPECT_EQ(Contents(m_tree.Root()), m_installed);
  EXPECT_EQ(PatchFolderFiles(), ExpectedPatchFolderFiles()) << "the package, its resume and parts files are gone";

  const uint64_t fetched = PackageBytesSent();
  EXPECT_GE(fetched, SizeOf(damaged));
  EXPECT_LE(fetched, RepairTest::BytesOfPiecesHolding(RepairTorrent(), damaged));
}

// The game flow's full-client download: the installation lacks several files (a whole folder among them); 4001,
// 600 and 4002 as the game page sends them fetch and install just those, and the page is told to end the game.
TEST_F(ReleaseRepairFlowTest, TheFullClientDownloadInstallsWhatTheInstallationLacks)
{
  const Strings missing = {"Data/Bin/blob5.bin", "Data/Text/file3.txt", "Data/textures.pak",
                           "Data/Obsolete/gone1.txt", "Data/Obsolete/Deeper/gone2.txt"};
  for (const char* file : {"Data/Bin/blob5.bin", "Data/Text/file3.txt", "Data/textures.pak"})
    fs::remove(m_tree / file);
  fs::remove_all(m_tree / "Data/Obsolete");

  ASSERT_TRUE(Command(CommandCode::GameSetReady));
  ASSERT_EQ(Step(CommandCode::FullDownload, {"Repair.OnAnswer", "Repair.OnServerError", "Repair.OnLogicError"}),
            "Repair.OnAnswer");
  ASSERT_EQ(Step(CommandCode::RipDownload, {"Repair.OnDownloadComplete", "Repair.OnError"}), "Repair.OnDownloadComplete");
  EXPECT_TRUE(FindEvent("Downloader.OnChecking"));
  EXPECT_TRUE(FindEvent("Repair.OnDownloadStart"));
  ASSERT_EQ(Step(CommandCode::FullDownloaded, {"Game.ExitGame", "Game.FullInstallationFailed"}), "Game.ExitGame");
  EXPECT_TRUE(FindEvent("Repair.OnSuccess"));

  EXPECT_EQ(Contents(m_tree.Root()), m_installed);
  EXPECT_EQ(FullCheckProblem(m_tree.Root()), "");
  EXPECT_EQ(PatchFolderFiles(), ExpectedPatchFolderFiles());
  const uint64_t fetched = PackageBytesSent();
  EXPECT_GE(fetched, SizeOf(missing));
  EXPECT_LE(fetched, RepairTest::BytesOfPiecesHolding(RepairTorrent(), missing));
}

}  // namespace
