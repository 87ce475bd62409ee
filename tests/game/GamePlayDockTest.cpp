// The game flow's PlayDock watch (command 77) against PlayDock's end of the socket scripted by the test.
#include "config/GlobalVar.h"
#include "launcher/playdock/Messages.h"
#include "launcher/playdock/PipeNames.h"
#include "launcher/prefs/DownloadFlags.h"
#include "platform/LocalSocket.h"
#include "platform/MainLoop.h"
#include "tests/playdock/PlayDockPeer.h"
#include "tests/support/LauncherFlowTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {
namespace fs = std::filesystem;
using PlayDockTest::PlayDockPeer;
using Event = std::vector<std::string>;

// One pack is ready in the server's build 50, the other is still at 49. With the two local files
// that makes 3 of 4 items, 75 percent.
constexpr char kFullList[] =
    "<GetPackInfosOut ApiVersion=\"3\" ServerBuild=\"50\" FullPackSet=\"true\" BuildInfo=\"1.2.3\">"
    "<Pack Name=\"base.pak\" ReadyBuild=\"50\" ServerBuild=\"50\"/>"
    "<Pack Name=\"tex.hires\" ReadyBuild=\"49\" ServerBuild=\"50\"/>"
    "</GetPackInfosOut>";
// A partial list, naming only the pack that changed. The finished mark can follow only if
// "base.pak" is remembered from the full list.
constexpr char kHiresDone[] =
    "<GetPackInfosOut ServerBuild=\"50\" FullPackSet=\"false\" BuildInfo=\"1.2.3\">"
    "<Pack Name=\"tex.hires\" ReadyBuild=\"50\" ServerBuild=\"50\"/>"
    "</GetPackInfosOut>";

// The test plays PlayDock on a real socket in the same process as the launcher's flow. Both ends
// share one thread in nearly all tests, so each wait for one side has to keep the other side's
// main loop running.
class GamePlayDockTest : public LauncherFlowTest {
protected:
  GamePlayDockTest()
  {
    // The two published files are the local items in the progress figures; adding one here changes
    // the 75.000 that tests wait for.
    m_tree.Write("data/a.bin", "a");
    m_tree.Write("data/b.bin", "b");
    m_tree.Publish();  // version 1.2.3, two local items
    m_runtime = m_tree / "run";
    fs::create_directories(m_runtime);
    ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    // The candidates are computed from the folder that the environment variable above names, so
    // test and launcher arrive at the same socket paths. Tests listen on the first or second of
    // them.
    m_names = PDInterCom::CandidateSocketPaths(m_tree.Root(), m_runtime);
    m_params->m_workDir = m_tree / "bin/";
    // A mip of 1 leaves the hires packs counted; tests of the other behaviour set 2 before they
    // send a command.
    GlobalVar("gfx_texture_mip").Set(1);
    DownloadFlags::ProgressiveDownload() = false;
    DownloadFlags::OnlyRequestedPacks() = false;
  }

  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      Platform::RunMainLoopFor(10);
    // Asks once more, so a condition met in the last round before the deadline still counts. The
    // condition is therefore also called again after it has held, and must give the same answer
    // then.
    return done();
  }
  size_t Count(const Event& event) const
  {
    size_t count = 0;
    for (const Event& posted : PageEvents())
      count += posted == event ? 1 : 0;
    return count;
  }
  // Pumps while PlayDock's end waits for the launcher's next message.
  std::optional<std::string> Receive(PlayDockPeer& peer)
  {
    std::optional<std::string> message;
    PumpUntil([&] {
      // Keeps the message once it is there, because PumpUntil asks again at its end and a second
      // receive would take the next message or lose this one. The wait of 0 leaves the waiting to
      // the main loop.
      if (!message)
        message = peer.ReceiveMessage(0);
      return message.has_value();
    });
    return message;
  }
  bool AcceptWhilePumping(PlayDockPeer& peer)
  {
    bool accepted = false;
    // Once accepted, the short circuit keeps the repeated question from trying to accept a second
    // client.
    PumpUntil([&] { return accepted = accepted || peer.Accept(0); });
    return accepted;
  }

  std::string m_runtime;
  std::vector<std::string> m_names;
};

TEST_F(GamePlayDockTest, ProgressRisesToTheFinishedMarkOnce)
{
  // The socket must be listening before command 77 starts the watch, so that the first attempt
  // finds it.
  PlayDockPeer peer(m_names[0]);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "true"));
  ASSERT_TRUE(AcceptWhilePumping(peer));
  EXPECT_EQ(Receive(peer), PDInterCom::MakeGetPackInfos());
  ASSERT_TRUE(peer.SendMessage(kFullList));
  // 2 local items + base.pak of 4 items.
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloading", "75.000", "1"}) > 0; }));
  ASSERT_TRUE(peer.SendMessage(kHiresDone));
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloadingFinished"}) > 0; }));
  // Half a second more of the main loop gives a watch that failed to stop the time to send a
  // second mark or further progress.
  Platform::RunMainLoopFor(500);
  EXPECT_EQ(Count({"Game.OnDownloadingFinished"}), 1u);
  EXPECT_EQ(EventNames().back(), "Game.OnDownloadingFinished") << "the watch stopped";
}

TEST_F(GamePlayDockTest, AtMipTwoHiresPacksAreSwitchedOffAndNotCounted)
{
  GlobalVar("gfx_texture_mip").Set(2);
  PlayDockPeer peer(m_names[0]);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "true"));
  ASSERT_TRUE(AcceptWhilePumping(peer));
  EXPECT_EQ(Receive(peer), PDInterCom::MakeGetPackInfos());
  ASSERT_TRUE(peer.SendMessage(kFullList));
  EXPECT_EQ(Receive(peer), PDInterCom::MakeSetPackStates({{"tex.hires", 0, 0}}));
  // No second list is sent. With "tex.hires" left out, the two local files and "base.pak" are
  // already 3 of 3.
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloadingFinished"}) > 0; }));
}

TEST_F(GamePlayDockTest, WithoutForcePlayTheTextureMipGoesToZero)
{
  GlobalVar("gfx_texture_mip").Set(2);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "false"));
  // Checked without running the main loop and without any PlayDock: the value changes within the
  // command itself.
  EXPECT_EQ(GlobalVar("gfx_texture_mip").GetInt(), 0);
}

TEST_F(GamePlayDockTest, AWrongApiVersionDropsTheConnectionForTheNextName)
{
  PlayDockPeer system(m_names[0]);
  PlayDockPeer user(m_names[1]);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "true"));
  ASSERT_TRUE(AcceptWhilePumping(system));
  ASSERT_TRUE(system.SendMessage("<SetParams ApiVersion=\"2\" LightMode=\"true\" ClientAccepted=\"1\"/>"));
  // With the first name closed, the launcher cannot come back to it and has to reach the second
  // one.
  system.StopListening();
  ASSERT_TRUE(AcceptWhilePumping(user));
  ASSERT_TRUE(user.SendMessage("<SetParams ApiVersion=\"3\" LightMode=\"false\" ClientAccepted=\"1\"/>"));
  ASSERT_TRUE(user.SendMessage(kFullList));
  // The 75 percent can come only from the list sent over the second connection, as the first sent
  // none.
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloading", "75.000", "1"}) > 0; }));
}

TEST_F(GamePlayDockTest, WithoutARuntimeFolderTheUsersPrivateFolderServesAndALostConnectionIsReported)
{
  // su sessions and containers have no $XDG_RUNTIME_DIR: PlayDock and the launcher meet in the user's own
  // folder under /tmp instead.
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = "/tmp/kestrel-" + std::to_string(geteuid());
  ASSERT_EQ(Platform::PrivateRuntimeFolder(), folder);
  // The path is built from the folder under /tmp, as the names made by the fixture still point to
  // its own runtime folder.
  PlayDockPeer peer(PDInterCom::CandidateSocketPaths(m_tree.Root(), folder)[0]);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "true"));
  ASSERT_TRUE(AcceptWhilePumping(peer));
  // No pack list was sent, so progress is 0.000 with -1. Waiting for this event makes sure the
  // connection is in use before it is cut.
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloading", "0.000", "-1"}) > 0; }));
  // Listening ends before the client is closed; the other way round, the launcher could connect
  // again in between.
  peer.StopListening();
  peer.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnPdConnectionLost"}) > 0; }));
}

TEST_F(GamePlayDockTest, TheFlowsEndAsksPlayDockToEndWhenTheLauncherIsUpdated)
{
  PlayDockPeer peer(m_names[0]);
  ASSERT_TRUE(Command(70));
  ASSERT_TRUE(Command(77, "true"));
  ASSERT_TRUE(AcceptWhilePumping(peer));
  ASSERT_TRUE(PumpUntil([&] { return Count({"Game.OnDownloading", "0.000", "-1"}) > 0; }));
  std::optional<std::string> last;
  // PlayDock's end needs a thread of its own here: the main thread is busy in the commands below
  // and cannot answer for it. Messages before the terminate request are passed over, and a wait of
  // 8 seconds without one ends the loop.
  std::thread playDock([&] {
    while (std::optional<std::string> message = peer.ReceiveMessage(8000)) {
      last = message;
      if (*message == PDInterCom::MakeTerminate())
        break;
    }
    peer.StopListening();  // PlayDock ends
    peer.CloseClient();
  });
  // The game flow notes PlayDock's end and leaves the code to the launcher's self-update, whose flow
  // replaces it.
  Command(2700);
  Command(0);
  // The thread writes the last message and uses the peer, so both may be touched here only after
  // it has ended.
  playDock.join();
  EXPECT_EQ(last, PDInterCom::MakeTerminate());
}

}  // namespace
