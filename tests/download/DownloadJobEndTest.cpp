// How a torrent-based download job ends, the same for every job: a finished torrent completes it once the
// resume data is saved, a finished torrent without all its files and a torrent's error end it with the job's
// own failure event, once, and leave the timer. Against a session of the test's own.
#include "config/ConfigKeys.h"
#include "launcher/download/PatchesDownloadFunctor.h"
#include "launcher/download/PrePatchMode.h"
#include "launcher/selfupdate/LauncherDownloadFilesFunctor.h"
#include "launcher/states/FlowSettings.h"
#include "tests/download/FakeTorrentSession.h"
#include "tests/io/TempFolder.h"
#include "tests/launcher/FakeMainWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TorrentsBased {
namespace {
namespace fs = std::filesystem;
using BitTorrent::LibraryState;
using Fixtures::FakeTorrent;
using Fixtures::FakeTorrentSession;
using Strings = std::vector<std::string>;

enum class Job { kPatches, kLauncherFiles };

// The ways a running download ends.
enum class End { kComplete, kFinishedWithoutItsFiles, kTorrentError, kAccessDenied };

class DownloadJobEndTest : public testing::Test {
protected:
  void SetUp() override
  {
    Config::LinkKeyTable();
    FlowSettings::ReserveChannelRate() = 0;
    GetPrePatchMode() = {};
  }

  // A started job of one torrent, "downloading".
  Strong<TorrentBasedDownloadFunctorBase> StartJob(Job kind)
  {
    Strong<TorrentBasedDownloadFunctorBase> job;
    if (kind == Job::kPatches) {
      m_session->m_torrents["1.0.2.torrent"] = m_torrent;
      auto patches = MakeStrong<PatchInfos>();
      patches->m_patches.push_back(
          MakeStrong<PatchInfo>("1.0.2", PatchInfo::kRoutePatch, "torrents/1.0.2.torrent", "torrent bytes"));
      job = MakeStrong<PatchesDownload::PatchesDownloadFunctor>(
          MakeStrong<PatchesDownload::PatchesDownloadView>(&m_window), m_session, patches, m_temp / "Patches");
    } else {
      m_session->m_torrents["Launcher.torrent"] = m_torrent;
      // The folder of the stored torrent file, which the job's disk checks ask about.
      fs::create_directories(m_temp / "LAUNCHER1");
      job = MakeStrong<LauncherDownloadFiles::LauncherDownloadFilesFunctor>(
          MakeStrong<LauncherDownloadFiles::LauncherDownloadFilesView>(&m_window), m_session,
          m_temp / "LAUNCHER1/Launcher.torrent");
    }
    // Every file: the patch job then takes the torrent's own list.
    EXPECT_TRUE(job->Start(true));
    m_torrent->ReportState(LibraryState::kDownloading);
    return job;
  }

  void Bring(End end)
  {
    switch (end) {
    case End::kComplete:
      m_torrent->Finish();
      m_session->m_resumeDataSaved = true;
      break;
    case End::kFinishedWithoutItsFiles:
      m_torrent->Raise([](BitTorrent::ITorrentListener& listener) { listener.OnTorrentFinished(); });
      break;
    case End::kTorrentError:
    case End::kAccessDenied: {
      const BitTorrent::TorrentError error =
          end == End::kTorrentError ? BitTorrent::TorrentError::kOther : BitTorrent::TorrentError::kAccessDenied;
      m_torrent->Raise([&](BitTorrent::ITorrentListener& listener) { listener.OnTorrentError(error); });
      break;
    }
    }
  }

  Strings Names() const
  {
    Strings names;
    for (const PageCall& call : m_window.m_calls)
      names.push_back(call.m_args.at(0));
    return names;
  }

  TempFolder m_temp;
  FakeMainWindow m_window;
  Strong<FakeTorrentSession> m_session = MakeStrong<FakeTorrentSession>();
  Strong<FakeTorrent> m_torrent =
      MakeStrong<FakeTorrent>("files", std::vector<BitTorrent::TorrentFileEntry>{{"files/a.bin", 1000}});
};

TEST_F(DownloadJobEndTest, EveryJobEndsOnceWithItsOwnEvent)
{
  struct Case {
    Job job;
    End end;
    const char* event;
    int32_t status;
  };
  const Case cases[] = {
      {Job::kPatches, End::kComplete, "Patching.OnDownloadComplete", kAllFinished},
      {Job::kPatches, End::kFinishedWithoutItsFiles, "Patching.OnTorrentError", kTorrentFailure},
      {Job::kPatches, End::kTorrentError, "Patching.OnTorrentError", kTorrentFailure},
      {Job::kPatches, End::kAccessDenied, "Launcher.OnAccessRightsError", kAccessFailure},
      {Job::kLauncherFiles, End::kComplete, "LauncherDownload.OnFinishFilesDownload", kAllFinished},
      {Job::kLauncherFiles, End::kFinishedWithoutItsFiles, "LauncherDownload.OnTorrentError", kTorrentFailure},
      {Job::kLauncherFiles, End::kTorrentError, "LauncherDownload.OnTorrentError", kTorrentFailure},
      {Job::kLauncherFiles, End::kAccessDenied, "Launcher.OnAccessRightsError", kAccessFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event + std::string(c.job == Job::kPatches ? " of the patches" : " of the launcher's files"));
    m_session = MakeStrong<FakeTorrentSession>();
    m_torrent = MakeStrong<FakeTorrent>("files", std::vector<BitTorrent::TorrentFileEntry>{{"files/a.bin", 1000}});
    Strong<TorrentBasedDownloadFunctorBase> job = StartJob(c.job);
    ASSERT_TRUE(m_window.m_exitTerminates);
    m_window.m_calls.clear();

    Bring(c.end);
    for (int tick = 0; tick < 3; ++tick)
      job->Tick(2000);
    EXPECT_EQ(Names(), Strings{c.event}) << "once";
    EXPECT_EQ(job->GetStatus(), c.status);
    EXPECT_FALSE(m_window.m_exitTerminates) << "the timer is left";
  }
}

}  // namespace
}  // namespace TorrentsBased
