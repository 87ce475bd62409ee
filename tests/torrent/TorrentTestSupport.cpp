/*
 * Gives the torrent tests their files, sessions and waiting. A test writes seeded content, makes a
 * torrent of it, opens sessions bound to this machine and then drives them through PollUntil,
 * since nothing else here calls Poll. The helpers that need library details cast the interfaces
 * down to the concrete classes. A global environment moves the process into its own game root
 * before the first test, and the log reader depends on that root.
 */
#include "tests/torrent/TorrentTestSupport.h"

#include "torrent/Torrent.h"
#include "torrent/TorrentSession.h"

#include <gtest/gtest.h>
#include <libtorrent/session.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace BitTorrent::Fixtures {
namespace fs = std::filesystem;
namespace {

// The logs of the process live in "../Personal/Logs" from the working directory, which the launcher
// keeps at the game's bin folder: each test process gets a game root of its own.
class GameRootEnvironment : public ::testing::Environment {
public:
  void SetUp() override
  {
    // The folder has to exist first: current_path throws when its target is missing.
    fs::create_directories(m_root.Path() / "bin");
    fs::current_path(m_root.Path() / "bin");
  }
  void TearDown() override { fs::current_path(fs::temp_directory_path()); }
  const fs::path& Root() const { return m_root.Path(); }

private:
  TempFolder m_root;
};

// GoogleTest takes ownership and deletes the environment; this pointer only lets TorrentLogLines
// find the root.
GameRootEnvironment* const g_gameRoot =
    static_cast<GameRootEnvironment*>(::testing::AddGlobalTestEnvironment(new GameRootEnvironment));

}  // namespace

void WriteContentFile(const fs::path& path, uint64_t size, uint32_t seed)
{
  fs::create_directories(path.parent_path());
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = char(random());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void MakeTorrentFile(const fs::path& content, const fs::path& torrentFile, const TorrentMakeOptions& options)
{
  MadeTorrent made = MakeTorrent(content, options);
  // A fatal failure leaves only this function, so the calling test carries on.
  ASSERT_FALSE(made.data.empty()) << made.error;
  std::ofstream(torrentFile, std::ios::binary).write(made.data.data(), std::streamsize(made.data.size()));
}

TorrentConfig LocalConfig(std::vector<std::string> webSeeds)
{
  TorrentConfig config;
  config.webSeeds = std::move(webSeeds);
  config.listenPortFirst = 0;
  config.listenPortLast = 0;
  config.localOnly = true;
  return config;
}

Strong<ITorrentSession> CreateLocalSession(const fs::path& folder, std::vector<std::string> webSeeds, int uploadLimit)
{
  return CreateTorrentSession(LocalConfig(std::move(webSeeds)), folder, uploadLimit);
}

uint16_t ListenPort(ITorrentSession& session)
{
  // The configured range is 0 to 0, so the port really bound is known only to the library.
  return dynamic_cast<TorrentSession&>(session).GetLibrarySession().listen_port();
}

void ConnectToLocalPeer(ITorrent& torrent, uint16_t port)
{
  dynamic_cast<Torrent&>(torrent).GetHandle().connect_peer({lt::make_address("127.0.0.1"), port});
}

bool PollUntil(std::initializer_list<ITorrentSession*> sessions, const std::function<bool()>& done, int timeoutMs)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // Polling comes before the question, so `done` sees what this round delivered. With a timeout
    // of 0 neither happens and the answer is false.
    for (ITorrentSession* session : sessions)
      session->Poll();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool SameFileContents(const fs::path& a, const fs::path& b)
{
  // A missing file counts as different, so a test can also expect false for a file that was not
  // fetched.
  return fs::exists(a) && fs::exists(b) && ReadWholeFile(a) == ReadWholeFile(b);
}

std::vector<std::string> TorrentLogLines()
{
  std::ifstream file(g_gameRoot->Root() / "Personal" / "Logs" / "torrents.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);)
    lines.push_back(line);
  return lines;
}

}  // namespace BitTorrent::Fixtures
