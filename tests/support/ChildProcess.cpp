/*
 * Starts child processes for tests. One kind runs until its owning object is destroyed; the other
 * is waited for, with both output streams collected through temporary files. Both routes build the
 * argument array first, then spawn with file actions that redirect streams in the child alone.
 * EndedProcessId forks instead, for a child that exits at once.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace TestSupport {

namespace {

// The pointers lead into the strings of `argv`, which must outlive the array unchanged; the
// closing null is how exec finds the end.
std::vector<char*> ArgumentArray(const std::vector<std::string>& argv)
{
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

// A new empty file under the temporary folder, open for the child to write; its path in `path`.
int TemporaryOutput(std::string& path)
{
  path = (std::filesystem::temp_directory_path() / "kr-output-XXXXXX").string();
  return ::mkostemp(path.data(), O_CLOEXEC);
}

std::string TakeFile(const std::string& path)
{
  std::string text;
  {
    std::ifstream file(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(path);
  return text;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
  std::vector<char*> args = ArgumentArray(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
  // A failed spawn left -1, and kill with -1 would signal every process the test may reach.
  if (m_pid <= 0)
    return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
}

ProcessOutcome RunProcess(const std::vector<std::string>& argv)
{
  ProcessOutcome outcome;
  std::string outPath, errPath;
  const int out = TemporaryOutput(outPath);
  const int err = TemporaryOutput(errPath);
  std::vector<char*> args = ArgumentArray(argv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // dup2 drops close-on-exec from the copies, so the child keeps descriptors 1 and 2 while the
  // originals close at exec.
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  pid_t pid = -1;
  const bool started = out >= 0 && err >= 0 && posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  ::close(err);
  int status = 0;
  if (started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    outcome.m_exitCode = WEXITSTATUS(status);
  // Read after the wait, when the child has written everything. A file, unlike a pipe, cannot fill
  // up and block a child while the test sits in waitpid.
  outcome.m_out = TakeFile(outPath);
  outcome.m_err = TakeFile(errPath);
  return outcome;
}

pid_t EndedProcessId()
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  // Until this wait the child is a zombie and still holds its id.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace TestSupport
