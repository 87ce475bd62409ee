// Secrets on the road: the game started with a known authorisation key, login and password (krtool launch,
// as the launcher starts it, with a launch key in its settings), and the patch tool's hand-off that starts the
// launcher again with the key. While they run, every command line on the machine is read, as any user may
// read them; afterwards every file and output under the test's tree is read too. No secret may be seen in
// either.
#include "tests/io/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr char kKey[] = "authkey-5c1e-d00d-secret";
constexpr char kPassword[] = "password-9b7a-f00d-secret";
// The launch key of the launcher's settings, from which the game's launch token is made.
constexpr char kLaunchKey[] = "launchkey-3e2f-d00d-secret";

bool ShowsSecret(const std::string& text)
{
  for (const char* secret : {kKey, kPassword, kLaunchKey})
    if (text.find(secret) != std::string::npos)
      return true;
  return false;
}

std::string ReadAll(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class SecretsRoadTest : public testing::Test {
protected:
  // Starts `argv` with the key in KR_AUTHKEY, `input` on its standard input and its output and error in
  // files of the tree (so that they are searched too); its process id.
  pid_t Start(const std::vector<std::string>& argv, const std::string& input, const std::string& outputName)
  {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
      return -1;
    const std::string out = (m_tree / (outputName + ".out")).string();
    const std::string err = (m_tree / (outputName + ".err")).string();
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("KR_AUTHKEY", kKey, 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::dup2(pipeEnds[0], 0);
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::close(pipeEnds[0]);
      ::close(pipeEnds[1]);
      std::vector<char*> args;
      for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(pipeEnds[0]);
    if (!input.empty())
      EXPECT_EQ(::write(pipeEnds[1], input.data(), input.size()), ssize_t(input.size()));
    ::close(pipeEnds[1]);
    return child;
  }

  // Reads every process's command line until `child` has ended and `stillWatched` is false (or 30 s
  // passed), noting each one that shows a secret. The exit code of `child`.
  int WatchCommandLines(pid_t child, const std::function<bool()>& stillWatched)
  {
    int status = -1;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!ended || stillWatched()) && std::chrono::steady_clock::now() < deadline) {
      ScanCommandLines();
      if (!ended && ::waitpid(child, &status, WNOHANG) == child)
        ended = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended)
      ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A process may end while it is read: what could be read counts, the rest is passed over.
  void ScanCommandLines()
  {
    std::error_code error;
    for (fs::directory_iterator entries("/proc", error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
      const std::string name = entries->path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos)
        continue;
      std::string line;
      const int file = ::open(("/proc/" + name + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      for (ssize_t count; file >= 0 && (count = ::read(file, buffer, sizeof buffer)) > 0;)
        line.append(buffer, size_t(count));
      if (file >= 0)
        ::close(file);
      for (char& c : line)
        if (c == '\0')
          c = ' ';
      if (ShowsSecret(line))
        m_seenOnCommandLines.insert(name + ": " + line);
    }
  }

  // Every file under the tree that shows a secret, but the settings and the records the stand-ins keep for
  // the test.
  std::vector<std::string> FilesWithSecrets(const std::set<std::string>& records) const
  {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_tree.Path())) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || name == "Launcher.cfg" || records.count(name))
        continue;
      if (ShowsSecret(ReadAll(entry.path())))
        found.push_back(entry.path().string());
    }
    return found;
  }

  TempFolder m_tree;
  std::set<std::string> m_seenOnCommandLines;
};

TEST_F(SecretsRoadTest, TheGamesStartShowsNoSecretToOtherUsers)
{
  fs::create_directories(m_tree / "bin");
  fs::create_directories(m_tree / "Profiles");
  fs::copy_file(KR_FAKE_GAME, m_tree / "bin/KRgame.exe");
  // The game stays up: its command line is there to be read for as long as the watch goes on.
  std::ofstream(m_tree / "bin/fake-game.mode") << "status 0\n";
  std::ofstream(m_tree / "Profiles/Launcher.cfg") << "gameLaunchKey = \"" << kLaunchKey << "\"\n";

  const pid_t krtool = Start({KRTOOL_PATH, "launch", m_tree.Path().string() + "/", "--login", "hero"},
                             std::string(kPassword) + "\n", "krtool-launch");
  ASSERT_GT(krtool, 0);
  const auto started = std::chrono::steady_clock::now();
  const int exitCode =
      WatchCommandLines(krtool, [&] { return std::chrono::steady_clock::now() - started < std::chrono::seconds(1); });
  EXPECT_EQ(exitCode, 0) << ReadAll(m_tree / "krtool-launch.err");

  const std::string record = ReadAll(m_tree / "bin/fake-game.record");
  std::ifstream pidLine(m_tree / "bin/fake-game.record");
  std::string word;
  pid_t game = 0;
  if (pidLine >> word >> game && word == "pid")
    ::kill(game, SIGKILL);
  EXPECT_NE(record.find(std::string("env KR_AUTHKEY=") + kKey + "\n"), std::string::npos)
      << "the game did not get the key: " << record;
  EXPECT_NE(record.find("env a_login=hero\n"), std::string::npos) << record;
  EXPECT_NE(record.find("env a_password="), std::string::npos) << record;

  EXPECT_TRUE(m_seenOnCommandLines.empty()) << *m_seenOnCommandLines.begin();
  EXPECT_EQ(FilesWithSecrets({"fake-game.record"}), std::vector<std::string>{});
}

TEST_F(SecretsRoadTest, ThePatchToolsHandOffShowsNoSecretToOtherUsers)
{
  fs::create_directories(m_tree / "bin");
  fs::create_directories(m_tree / "Patches");
  fs::create_directories(m_tree / "Personal");
  // The launcher the tool starts again records what it got and stays up a moment.
  std::ofstream(m_tree / "bin/Launcher.exe") << "#!/bin/sh\n"
                                                "printf 'args:%s key:%s\\n' \"$*\" \"${KR_AUTHKEY-<unset>}\" > "
                                                "../Personal/launcher.record\nsleep 1\n";
  fs::permissions(m_tree / "bin/Launcher.exe", fs::perms(0755));

  // No command file: the tool logs that it has nothing to apply, and starts the launcher again.
  const pid_t tool = Start({PATCHTOOL_PATH, (m_tree / "Patches/patching.cmd").string()}, {}, "patchtool");
  ASSERT_GT(tool, 0);
  const fs::path record = m_tree / "Personal/launcher.record";
  const auto started = std::chrono::steady_clock::now();
  WatchCommandLines(tool, [&] {
    return !fs::exists(record) || std::chrono::steady_clock::now() - started < std::chrono::seconds(1);
  });

  EXPECT_EQ(ReadAll(record), std::string("args: key:") + kKey + "\n");
  EXPECT_TRUE(fs::exists(m_tree / "Personal/Logs/patching.log"));
  EXPECT_TRUE(m_seenOnCommandLines.empty()) << *m_seenOnCommandLines.begin();
  EXPECT_EQ(FilesWithSecrets({"launcher.record"}), std::vector<std::string>{});
}

}  // namespace
