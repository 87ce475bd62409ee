// The patch download through the state machine as the page drives it (80, 30, then 300), against nginx on
// 127.0.0.1 serving the patch server's documents, the torrents and, as their web seed, the patches. The
// launcher's session keeps to this machine (torrentLocalOnly). The window records the page events; the
// timers run on this thread's main loop, pumped by the tests.
#include "config/GlobalVar.h"
#include "documents/MultiPatch.h"
#include "launcher/update/VersionUpdateState.h"
#include "launcher/download/PatchesDownloadState.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/states/CommandCodes.h"
#include "tests/support/PatchServerFlowTest.h"

#include <gtest/gtest.h>

#include <libtorrent/torrent_info.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using std::chrono_literals::operator""s;

constexpr size_t kDataSize = 2500000;
constexpr size_t kSkippedSize = 1500000;

class PatchDownloadFlowTest : public PatchServerFlowTest {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PatchServerFlowTest::SetUp());
    GlobalVar("torrentLocalOnly").Set(true);
    DownloadFlags::ProgressiveDownload() = true;  // downloads leave the "_1" files out
    m_tree.Write("data/game.pak", PatternBytes(1000, 0));
    m_tree.WriteVersion(m_tree.Describe(), "1.0.1");
    fs::create_directories(m_params->m_patchesDir);
    for (unsigned i = 0; i < 2; ++i)
      PublishPatch(i == 0 ? "1.0.2" : "1.0.3", i);
  }
  void TearDown() override
  {
    PatchServerFlowTest::TearDown();
    GlobalVar("torrentLocalOnly").Set(false);
    DownloadFlags::ProgressiveDownload() = false;
  }

  // The patch's files under seed/<version>/ and its v1 torrent, with the seed folder as its web seed.
  void PublishPatch(const std::string& version, unsigned seed, size_t dataSize = kDataSize)
  {
    const fs::path content = m_server / ("seed/" + version);
    WriteBytes(content / "DudeVuvodud.exe", "tool " + version);
    WriteBytes(content / "game.version", "version " + version);
    WriteBytes(content / "data.patch", PatternBytes(dataSize, seed));
    WriteBytes(content / "data_1.patch", PatternBytes(kSkippedSize, seed + 7));
    PublishTorrent(version, content);
  }

  // The patch list of a patch request, then the download of it.
  bool RequestAndDownload()
  {
    m_window.m_calls.clear();
    if (!Command(CommandCode::PatchesRequest) || !WaitForEvent("Patching.OnAnswer"))
      return false;
    return Command(CommandCode::PatchesDownload);
  }
  Strong<CumulativePatch> Result()
  {
    auto* state = dynamic_cast<PatchesDownload::PatchesDownloadState*>(m_main->Find(StateId::PatchesDownload).Get());
    return state ? state->GetResult() : nullptr;
  }
  std::string Downloaded(const std::string& path) const { return m_tree / ("Patches/" + path); }
  // The body bytes the web seed sent of the files named `name`, whichever patch's.
  uint64_t BytesSentOf(const std::string& name) const
  {
    uint64_t sent = 0;
    for (const TestSupport::NginxServer::Request& request : m_nginx->Requests())
      if (fs::path(request.uri).filename() == name)
        sent += request.bytesSent;
    return sent;
  }
  // The piece length of the published torrent of the patch to `version`.
  uint64_t PieceLengthOf(const std::string& version) const
  {
    return uint64_t(lt::torrent_info((m_server / ("patch/torrents/" + version + ".torrent")).string()).piece_length());
  }
};

TEST_F(PatchDownloadFlowTest, DownloadsTheRouteFromTheWebSeedWithoutTheSkippedFiles)
{
  m_tree.Write("Patches/Full/old.patch", "an earlier full download");
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  ASSERT_TRUE(RequestAndDownload()) << testing::PrintToString(PageEvents());
  EXPECT_FALSE(fs::exists(m_tree / "Patches/Full")) << "removed before the start";
  EXPECT_TRUE(FindEvent("Patching.OnDownloadStart"));
  EXPECT_TRUE(m_window.m_exitTerminates);
  ASSERT_TRUE(WaitForEvent("Patching.OnDownloadComplete", 60s)) << testing::PrintToString(PageEvents());

  EXPECT_FALSE(m_window.m_exitTerminates);
  for (const char* version : {"1.0.2", "1.0.3"}) {
    SCOPED_TRACE(version);
    EXPECT_EQ(ReadWholeFile(Downloaded(std::string(version) + "/data.patch")), PatternBytes(kDataSize, version[4] - '2'));
    EXPECT_FALSE(fs::exists(Downloaded(std::string(version) + "/data_1.patch"))) << "skipped, and deleted";
    EXPECT_TRUE(fs::exists(Downloaded(std::string(version) + ".torrent.fastresume")));
  }

  // A skipped file shares at most its first and its last piece with the wanted files around it.
  EXPECT_LE(BytesSentOf("data_1.patch"), 2 * (PieceLengthOf("1.0.2") + PieceLengthOf("1.0.3")))
      << "the skipped files were fetched";

  Strong<CumulativePatch> result = Result();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->m_toolPath, Downloaded("1.0.3/DudeVuvodud.exe"));
  ASSERT_EQ(result->m_patches.size(), 2u);
  EXPECT_EQ(result->m_patches[1].m_version, "1.0.3");
  EXPECT_EQ(result->m_patches[1].m_gameVersionFile, Downloaded("1.0.3/game.version"));
  EXPECT_EQ(result->m_patches[0].m_patchFiles, Strings{Downloaded("1.0.2/data.patch")});
}

TEST_F(PatchDownloadFlowTest, AnInstallationWithoutAPatchFolderGetsOne)
{
  fs::remove_all(m_params->m_patchesDir);
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  ASSERT_TRUE(RequestAndDownload()) << testing::PrintToString(PageEvents());
  ASSERT_TRUE(WaitForEvent("Patching.OnDownloadComplete", 60s)) << testing::PrintToString(PageEvents());
  EXPECT_EQ(ReadWholeFile(Downloaded("1.0.3/data.patch")), PatternBytes(kDataSize, 1));
}

TEST_F(PatchDownloadFlowTest, ATorrentThatCannotBeAddedIsATorrentError)
{
  WriteBytes(m_server / "patch/torrents/1.0.3.torrent", "d4:infoi3ee");
  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  EXPECT_FALSE(RequestAndDownload());
  EXPECT_TRUE(FindEvent("Patching.OnTorrentError"));
  EXPECT_FALSE(FindEvent("Patching.OnDownloadStart"));
  Platform::RunMainLoopFor(100);
  EXPECT_FALSE(m_window.m_exitTerminates);
}

// The patch folder on a 6 MiB tmpfs (mounting needs root; the test is skipped without it): the first
// patches fill it; with more room the page's next request and download complete.
TEST_F(PatchDownloadFlowTest, AFullDiskIsReportedAndTheDownloadGoesOnWithRoom)
{
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "the library's SIGBUS handling of a full mapped file trips ThreadSanitizer";
#endif
  PublishPatch("1.0.2", 0, 3 * kDataSize);
  PublishPatch("1.0.3", 1, 3 * kDataSize);
  const std::string patches = m_tree / "Patches";
  if (std::system(("mount -t tmpfs -o size=6m tmpfs " + patches + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  struct Unmount {
    std::string at;
    ~Unmount() { std::system(("umount -l " + at).c_str()); }
  } unmount{patches};

  ASSERT_TRUE(Command(CommandCode::InitialCheck));
  ASSERT_TRUE(RequestAndDownload());
  ASSERT_TRUE(WaitForEvent("Launcher.OnDiskSpaceError", 60s));
  EXPECT_FALSE(FindEvent("Patching.OnDownloadComplete"));
  EXPECT_FALSE(m_window.m_exitTerminates);

  ASSERT_EQ(std::system(("mount -o remount,size=64m tmpfs " + patches).c_str()), 0);
  ASSERT_TRUE(RequestAndDownload());
  ASSERT_TRUE(WaitForEvent("Patching.OnDownloadComplete", 60s));
  EXPECT_EQ(ReadWholeFile(Downloaded("1.0.3/data.patch")), PatternBytes(3 * kDataSize, 1));
  EXPECT_TRUE(Result());
}

}  // namespace
