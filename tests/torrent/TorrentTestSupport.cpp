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

// Under ThreadSanitizer: the torrent library is not instrumented, so its own threads' hand-overs (atomics,
// joins at shutdown) look like races. Races with a frame in it are its own business.
extern "C" const char* __tsan_default_suppressions()
{
  return "race:libtorrent-rasterbar.so\n";
}

namespace torrent::test {
namespace fs = std::filesystem;
namespace {

// The logs of the process live in "../Personal/Logs" from the working directory, which the launcher
// keeps at the game's bin folder: each test process gets a game root of its own.
class GameRootEnvironment : public ::testing::Environment {
public:
  void SetUp() override
  {
    fs::create_directories(m_root.Path() / "bin");
    fs::current_path(m_root.Path() / "bin");
  }
  void TearDown() override { fs::current_path(fs::temp_directory_path()); }
  const fs::path& Root() const { return m_root.Path(); }

private:
  TempFolder m_root;
};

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

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
}

uint16_t FreeLocalPort()
{
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

bool WaitForListener(uint16_t port, int timeoutMs)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

NginxServer::NginxServer(const fs::path& root) : m_port(FreeLocalPort())
{
  const fs::path prefix = m_prefix.Path();
  fs::create_directories(prefix / "temp");
  std::ostringstream config;
  config << "master_process off;\n"
         << "pid " << (prefix / "nginx.pid").string() << ";\n"
         << "error_log " << (prefix / "error.log").string() << ";\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  access_log off;\n";
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    config << "  " << temp << "_temp_path " << (prefix / "temp" / temp).string() << ";\n";
  config << "  default_type application/octet-stream;\n"
         << "  server { listen 127.0.0.1:" << m_port << "; root " << root.string() << "; }\n"
         << "}\n";
  std::ofstream(prefix / "nginx.conf") << config.str();
  m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
      "nginx", "-p", prefix.string(), "-e", (prefix / "error.log").string(), "-c", (prefix / "nginx.conf").string(),
      "-g", "daemon off;"});
  m_ready = m_process->IsRunning() && WaitForListener(m_port);
}

}  // namespace torrent::test
