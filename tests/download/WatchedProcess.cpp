/*
 * Spawns the child in the constructor and keeps its pid, from which signalling and waiting both
 * work. Reap is the one place that collects the exit status; IsRunning and Wait poll through it,
 * and the destructor blocks in it after the kill so that no zombie stays behind. The stored status
 * marks the child as reaped.
 */
#include "tests/download/WatchedProcess.h"

#include "tests/io/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace TorrentsBased::Fixtures {

WatchedProcess::WatchedProcess(const std::vector<std::string>& argv, std::filesystem::path output)
    : m_output(std::move(output))
{
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Comes after the open, so that standard error shares the log's file description.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means the child's own pid becomes the group id, which is why kill takes -m_pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawnp(&m_pid, args[0], &actions, &attributes, args.data(), environ) != 0)
    m_pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

WatchedProcess::~WatchedProcess()
{
  if (m_pid > 0) {
    ::kill(-m_pid, SIGKILL);
    if (!m_status)
      Reap(true);
  }
}

bool WatchedProcess::Reap(bool block)
{
  int status = 0;
  // A reaped pid must not be waited for again: the system may reuse it.
  if (m_pid <= 0 || m_status)
    return bool(m_status);
  if (::waitpid(m_pid, &status, block ? 0 : WNOHANG) == m_pid)
    m_status = status;
  return bool(m_status);
}

bool WatchedProcess::IsRunning()
{
  return m_pid > 0 && !Reap(false);
}

void WatchedProcess::Signal(int signal)
{
  if (m_pid > 0)
    ::kill(-m_pid, signal);
}

std::optional<int> WatchedProcess::Wait(int timeoutMs)
{
  // Reap runs before the time check, so a timeout of 50 sleeps three times (60 ms) and still looks
  // once more.
  for (int waited = 0; !Reap(false) && waited < timeoutMs; waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!m_status || !WIFEXITED(*m_status))
    return std::nullopt;
  return WEXITSTATUS(*m_status);
}

std::string WatchedProcess::Output() const
{
  return ReadWholeFile(m_output);
}

}  // namespace TorrentsBased::Fixtures
