// The connection to PlayDock over real sockets: PlayDock's end is scripted by the test (PlayDockPeer).
#include "launcher/playdock/InterCom.h"
#include "launcher/playdock/PipeNames.h"
#include "tests/io/TempFolder.h"
#include "platform/LocalSocket.h"
#include "tests/playdock/PlayDockPeer.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace PDInterCom;
using PlayDockTest::PlayDockPeer;
namespace fs = std::filesystem;

// Sleeps 5 ms between tries and asks `done` once more after the deadline, so the predicate runs at
// least once even with a timeout of 0. It may have side effects: PollUntil polls the connection
// inside it.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(PlayDockNames, SocketsAreNamedFromTheLowerCasedRootAsUtf16)
{
  // The root is given with capitals and a trailing slash. The name ending in `_sys` comes first,
  // and the fixture below relies on that order for m_names[0] and m_names[1].
  EXPECT_EQ(CandidateSocketPaths("/Games/Kestrel Realms/", "/run/user/7"),
            (std::vector<std::string>{"/run/user/7/PlayDockV4_62f518c01d578a912e670c21b4328b61_sys",
                                      "/run/user/7/PlayDockV4_62f518c01d578a912e670c21b4328b61"}));
  // Without a root or without a runtime folder there is no candidate at all, rather than a path
  // built from half the parts.
  EXPECT_TRUE(CandidateSocketPaths("", "/run/user/7").empty());
  EXPECT_TRUE(CandidateSocketPaths("/Games/Kestrel Realms", "").empty());
}

TEST(PlayDockNames, EveryScriptIsLowerCasedNotOnlyAscii)
{
  // Cyrillic capitals, a blank, a quote, and a capital beyond the basic plane (a surrogate pair in UTF-16).
  const std::string root = "/Игры/Мои Игры/Kestrel 'Realms' \U00010400";
  // The last capital is D801 DC00 in UTF-16 and its small form is D801 DC28, so lower-casing each
  // 16-bit unit by itself would leave it unchanged.
  const std::string lower = "/игры/мои игры/kestrel 'realms' \U00010428";
  // Equal lists alone would also pass if both spellings were converted wrongly in the same way, so
  // the next check pins the resulting name.
  EXPECT_EQ(CandidateSocketPaths(root, "/run/user/7"), CandidateSocketPaths(lower, "/run/user/7"));
  EXPECT_EQ(CandidateSocketPaths(root, "/run/user/7").back(), "/run/user/7/PlayDockV4_967f1d60f416725632449e8835faddc5");
}

TEST(PlayDockNames, HelloIdsComeFromTheCallerOrPlayDocksSettings)
{
  // The executable itself is never created. Its path just tells MakeHelloRecord in which folder,
  // and under which name, to look for the settings.
  TempFolder folder;
  const std::string exe = (folder / "PlayDock@Corvid.exe").string();
  EXPECT_EQ(MakeHelloRecord(55, 9, exe).m_projectId, 55);
  EXPECT_EQ(MakeHelloRecord(55, 9, exe).m_gameId, 0);
  EXPECT_EQ(MakeHelloRecord(0, 9, exe).m_projectId, 0) << "no settings at all";

  // A GameId without a dot serves as both ids: 12 gives game 12 and project 12.
  std::ofstream(folder / "PlayDockLight.ini") << "[WS]\nGameId=12\n";
  HelloRecord light = MakeHelloRecord(0, 9, exe);
  EXPECT_EQ(light.m_gameId, 12);
  EXPECT_EQ(light.m_projectId, 12);
  EXPECT_EQ(light.m_processId, 9);

  // The main settings win over PlayDockLight.ini, which is still there. The file also has a byte
  // order mark, a GameId in a foreign section that must be passed over, and section and key in
  // lower case with blanks around the sign. 3.45 splits into game 3 and project 45.
  std::ofstream(folder / "PlayDock@Corvid.ini") << "\xEF\xBB\xBF[other]\nGameId=1.1\n[ws]\ngameid = 3.45\n";
  HelloRecord main = MakeHelloRecord(0, 9, exe);
  EXPECT_EQ(main.m_gameId, 3);
  EXPECT_EQ(main.m_projectId, 45);

  // With project 0 the whole entry is passed over, game id 3 included, and the 12 comes from
  // PlayDockLight.ini again.
  std::ofstream(folder / "PlayDock@Corvid.ini") << "[WS]\nGameId=3.0\n";
  EXPECT_EQ(MakeHelloRecord(0, 9, exe).m_gameId, 12) << "a project id of 0 does not count";
}

TEST(PlayDockNames, TheConnectTimeoutFollowsPdProjectId)
{
  ::setenv("PD_PROJECT_ID", "17", 1);
  // A set id halves the wait from 1000 to 500 ms. An empty value counts as unset, and the variable
  // is removed at the end because the environment is shared by the whole test process.
  EXPECT_EQ(CInterCom::ConnectTimeoutMs(), 500u);
  ::setenv("PD_PROJECT_ID", "", 1);
  EXPECT_EQ(CInterCom::ConnectTimeoutMs(), 1000u);
  ::unsetenv("PD_PROJECT_ID");
  EXPECT_EQ(CInterCom::ConnectTimeoutMs(), 1000u);
}

// One temporary folder holds the game and also serves as the runtime folder, so the candidate
// sockets lie inside it. The callbacks write what they are told into m_events as text, and a test
// compares that whole list, which checks order and absence of extra events together.
class PlayDockConnectionTest : public testing::Test {
protected:
  PlayDockConnectionTest()
  {
    fs::create_directories(m_folder / "game");
    m_names = CandidateSocketPaths((m_folder / "game").string(), m_folder.Path().string());
  }

  // Takes m_playDockExe and m_clock as they are at the call, so a test sets them before. The
  // callbacks hold `this`, so the returned connection must not outlive the fixture. m_events has
  // no lock and relies on the callbacks coming on the thread that polls.
  std::unique_ptr<CInterCom> Connect(int32_t projectId = 31)
  {
    CInterCom::ConnectParams params;
    params.m_projectId = projectId;
    params.m_processId = 4321;
    params.m_gameRoot = (m_folder / "game").string();
    params.m_runtimeDir = m_folder.Path().string();
    params.m_playDockExecutable = m_playDockExe;
    params.m_clock = m_clock;
    Callbacks callbacks;
    callbacks.m_reconnected = [this] { m_events.push_back("reconnected"); };
    callbacks.m_protocolError = [this](const std::string& raw) { m_events.push_back("error " + raw); };
    callbacks.m_newBuildDetected = [this](int32_t build, const std::string& info) {
      m_events.push_back("detected " + std::to_string(build) + " " + info);
    };
    return CInterCom::Connect(params, callbacks);
  }

  // Polls until `count` events were recorded.
  bool PollUntil(CInterCom& com, size_t count)
  {
    // The count is a minimum: more events than expected end the wait too, and the comparison of
    // m_events afterwards reveals them.
    return WaitFor([&] {
      com.Poll();
      return m_events.size() >= count;
    });
  }

  TempFolder m_folder;
  // Candidate paths in the order they are tried, the `_sys` one first.
  std::vector<std::string> m_names;
  // Stays empty except in the test that lets the connection start PlayDock.
  std::string m_playDockExe;
  // Stays empty unless a test wants to set the time itself.
  std::function<uint64_t()> m_clock;
  std::vector<std::string> m_events;
};

TEST_F(PlayDockConnectionTest, ASocketServedByAnotherUserIsDroppedForTheNextCandidate)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  // Another user listens under the first name (in a folder open to it), PlayDock under the second.
  chmod(m_folder.Path().c_str(), 0777);
  // Release gives up ownership of the descriptor, so the socket stays open after the lambda has
  // returned. The exit value 0 stands for a socket that listens.
  TestSupport::OtherUserProcess squatter([&] { return Platform::ListenSeqPacket(m_names[0]).Release() >= 0 ? 0 : 1; });
  ASSERT_EQ(squatter.Result(), 0);
  PlayDockPeer peer(m_names[1]);
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(com);
  ASSERT_TRUE(peer.Accept()) << "stuck on the other user's socket";
  // Game id 0, project id 31 and process id 4321: a project id given by the caller leaves the game
  // id at 0.
  EXPECT_EQ(peer.ReceivePacket(), MakeHelloPacket({0, 31, 4321}));
  EXPECT_TRUE(WaitFor([&] { return com->IsConnected(); }));
}

TEST_F(PlayDockConnectionTest, HelloThenMessagesBothWaysAndReconnectedComesFirst)
{
  // Nobody listens under the first name, so the connection has to go on to the second to get here.
  PlayDockPeer peer(m_names[1]);
  ASSERT_TRUE(peer.IsListening());
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(com);
  ASSERT_TRUE(peer.Accept());
  std::optional<std::string> hello = peer.ReceivePacket();
  ASSERT_TRUE(hello);
  EXPECT_EQ(*hello, MakeHelloPacket({0, 31, 4321}));
  ASSERT_TRUE(WaitFor([&] { return com->IsConnected(); }));

  ASSERT_TRUE(peer.SendMessage("<NewGameBuildDetectedOut NewBuild=\"5\" BuildInfo=\"1.0\"/>"));
  // This is the first poll of the test. Being connected did not call back by itself, so the order
  // of the two events is really the one Poll delivers.
  ASSERT_TRUE(PollUntil(*com, 2));
  EXPECT_EQ(m_events, (std::vector<std::string>{"reconnected", "detected 5 1.0"}));

  const std::string big = "<SetPackStateExIn>" + std::string(40000, ' ') + "</SetPackStateExIn>";
  ASSERT_TRUE(com->SendPackStates({}));
  EXPECT_EQ(peer.ReceiveMessage(), MakeSetPackStates({}));
  ASSERT_TRUE(com->SendAcceptedBuild(5));
  EXPECT_EQ(peer.ReceiveMessage(), MakeSetAcceptedBuild(5));
}

TEST_F(PlayDockConnectionTest, ALongRequestArrivesInFragments)
{
  PlayDockPeer peer(m_names[0]);
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitFor([&] { return com->IsConnected(); }));
  // Each entry prints as at least 53 bytes, so 1000 of them are well above the 32764 bytes one
  // fragment carries.
  std::vector<PackState> states;
  for (int i = 0; i < 1000; ++i)
    states.push_back({"pack" + std::to_string(i) + ".pak", 1, -1});
  const std::string text = MakeSetPackStates(states);
  ASSERT_GT(text.size(), kMaxFragmentPayload);
  ASSERT_TRUE(com->SendPackStates(states));
  ASSERT_TRUE(peer.ReceivePacket());  // hello
  std::optional<std::string> first = peer.ReceivePacket();
  ASSERT_TRUE(first);
  // 4 header bytes and 32764 of payload. Byte 1 is the kind, and 1 means that more fragments
  // follow.
  EXPECT_EQ(first->size(), 32768u);
  EXPECT_EQ((*first)[1], 1);
  EXPECT_EQ(*first, SplitMessage(text)[0]);
}

TEST_F(PlayDockConnectionTest, BadPacketsAndUnknownMessagesLeaveTheConnectionWorking)
{
  PlayDockPeer peer(m_names[0]);
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(peer.Accept());
  // Takes the reconnected event first, so that the bad packets meet a connection known to work.
  ASSERT_TRUE(PollUntil(*com, 1));  // reconnected
  // Byte 2 is the low byte of the payload size. The message has 39 bytes and the header now claims
  // 40.
  std::string wrongSize = SplitMessage("<NewGameBuildDetectedOut NewBuild=\"1\"/>")[0];
  wrongSize[2] = char(wrongSize[2] + 1);
  ASSERT_TRUE(peer.SendPacket(wrongSize));
  // An unknown version with an otherwise valid header. The length is given because the literal
  // contains zero bytes.
  ASSERT_TRUE(peer.SendPacket(std::string("\x03\x02\x00\x00", 4)));
  ASSERT_TRUE(peer.SendPacket(std::string(40000, 'q')));  // larger than any packet may be
  ASSERT_TRUE(peer.SendMessage("<NoSuchOut/>"));
  ASSERT_TRUE(peer.SendMessage("<broken"));
  ASSERT_TRUE(peer.SendMessage("<NewGameBuildDetectedOut NewBuild=\"2\" BuildInfo=\"b\"/>"));
  // Four events for six sends: the three bad packets leave no trace, while the two whole but
  // unusable messages are reported with their raw text.
  ASSERT_TRUE(PollUntil(*com, 4));
  EXPECT_EQ(m_events, (std::vector<std::string>{"reconnected", "error <NoSuchOut/>", "error <broken",
                                                "detected 2 b"}));
  EXPECT_TRUE(com->IsConnected());
}

TEST_F(PlayDockConnectionTest, ALostConnectionIsMadeAgainAndReportedAsReconnected)
{
  PlayDockPeer peer(m_names[0]);
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PollUntil(*com, 1));
  // The listener goes before the client, otherwise the connection could be made again to the old
  // socket at once.
  peer.StopListening();  // PlayDock is gone for a while
  peer.CloseClient();
  // The loss is noticed without a call to Poll.
  ASSERT_TRUE(WaitFor([&] { return !com->IsConnected(); }));
  EXPECT_FALSE(com->SendGetPackInfos()) << "dropped while disconnected";
  PlayDockPeer back(m_names[0]);
  ASSERT_TRUE(back.Accept());
  ASSERT_TRUE(back.SendMessage("<NewGameBuildDetectedOut NewBuild=\"3\" BuildInfo=\"c\"/>"));
  ASSERT_TRUE(PollUntil(*com, 3));
  EXPECT_EQ(m_events, (std::vector<std::string>{"reconnected", "reconnected", "detected 3 c"}));
  ASSERT_TRUE(com->SendGetPackInfos());
  // The hello of the second connection is still unread at this point, and ReceiveMessage skips it.
  std::optional<std::string> request = back.ReceiveMessage();
  EXPECT_EQ(request, MakeGetPackInfos());
}

TEST_F(PlayDockConnectionTest, ADropMovesToTheNextName)
{
  PlayDockPeer system(m_names[0]);
  PlayDockPeer user(m_names[1]);
  std::unique_ptr<CInterCom> com = Connect();
  ASSERT_TRUE(system.Accept());
  ASSERT_TRUE(WaitFor([&] { return com->IsConnected(); }));
  // With the first listener closed before the drop, the second name is the one left to connect to.
  system.StopListening();
  com->Drop();
  ASSERT_TRUE(user.Accept());
  ASSERT_TRUE(WaitFor([&] { return com->IsConnected(); }));
}

TEST_F(PlayDockConnectionTest, PlayDockIsStartedOnceWhenNothingAnswersForTheTimeout)
{
  const fs::path marker = m_folder / "started";
  m_playDockExe = (m_folder / "PlayDock@Corvid.exe").string();
  // Each start appends a line, so the file counts the starts.
  std::ofstream(m_playDockExe) << "#!/bin/sh\necho started >> '" << marker.string() << "'\n";
  fs::permissions(m_playDockExe, fs::perms::owner_all);
  // Atomic because the test changes the time while the connection may be reading it.
  auto now = std::make_shared<std::atomic<uint64_t>>(1000);
  m_clock = [now] { return now->load(); };
  ::unsetenv("PD_PROJECT_ID");
  std::unique_ptr<CInterCom> com = Connect();
  // Real time for the connection to begin its wait at 1000. If it first read the clock after the
  // next step, the timeout would run from 1999.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  *now = 1999;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(fs::exists(marker)) << "999 ms without an answer";
  *now = 2000;
  // 2000 - 1000 reaches the timeout of 1000 ms that holds without PD_PROJECT_ID.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(marker); }));
  *now = 60000;
  // The clock is now far past many timeouts, so a repeated start would show as a second line. The
  // pause also gives the script time to finish writing the first.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::ifstream file(marker);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "started\n") << "once per connection cycle";
}

}  // namespace
