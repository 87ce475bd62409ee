#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

// fork and exec, the child taking `user`'s groups and ids first; posix_spawn cannot change users. The child
// reports a failure before the exec through a close-on-exec pipe: an exec that works closes it unwritten.
pid_t StartAsUser(const UserIdentity& user, const std::string& program, const std::string& workDir, char** argv,
                  char** envp, int* failure)
{
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *failure = errno;
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent may have other threads.
    int failed = 0;
    if (!BecomeUser(user) || (!workDir.empty() && chdir(workDir.c_str()) != 0))
      failed = errno;
    // As with posix_spawn below: nothing of this process's but the standard streams reaches the program.
    if (!failed && syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
      failed = errno;
    if (!failed) {
      execve(program.c_str(), argv, envp);
      failed = errno;
    }
    (void)!write(report[1], &failed, sizeof failed);
    _exit(127);
  }
  close(report[1]);
  *failure = pid < 0 ? errno : 0;
  if (pid > 0) {
    ssize_t got;
    do
      got = read(report[0], failure, sizeof *failure);
    while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof *failure))
      *failure = 0;
    else
      waitpid(pid, nullptr, 0);
  }
  close(report[0]);
  return *failure ? -1 : pid;
}

}  // namespace

std::shared_ptr<SpawnedProcess> SpawnedProcess::Start(const Spec& spec, std::string* error)
{
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.m_program.c_str()));
  for (const std::string& arg : spec.m_args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> environment =
      spec.m_user ? EnvironmentFor(*spec.m_user, spec.m_environment) : spec.m_environment;
  std::vector<char*> envp;
  for (const std::string& entry : environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  if (spec.m_user) {
    int failure = 0;
    const pid_t pid = StartAsUser(*spec.m_user, spec.m_program, spec.m_workDir, argv.data(), envp.data(), &failure);
    if (pid < 0) {
      if (error)
        *error = std::strerror(failure);
      return nullptr;
    }
    return std::shared_ptr<SpawnedProcess>(new SpawnedProcess(pid));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!spec.m_workDir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, spec.m_workDir.c_str());
  // Descriptors of this process are close-on-exec where they are opened; the launcher's sockets and
  // pipes must not reach the game, so everything above the standard streams is closed as well.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, spec.m_program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    if (error)
      *error = std::strerror(failed);
    return nullptr;
  }
  return std::shared_ptr<SpawnedProcess>(new SpawnedProcess(pid));
}

SpawnedProcess::~SpawnedProcess()
{
  Poll();
}

ProcessExit SpawnedProcess::Poll()
{
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_ended)
    return m_end;
  int status = 0;
  pid_t answered;
  do
    answered = waitpid(m_pid, &status, WNOHANG);
  while (answered < 0 && errno == EINTR);
  if (answered == 0)
    return {ProcessExit::Kind::Running, 0};
  m_ended = true;
  if (answered < 0)
    m_end = {ProcessExit::Kind::Unknown, 0};
  else if (WIFEXITED(status))
    m_end = {ProcessExit::Kind::Exited, WEXITSTATUS(status)};
  else if (WIFSIGNALED(status))
    m_end = {ProcessExit::Kind::Signalled, WTERMSIG(status)};
  else
    m_end = {ProcessExit::Kind::Unknown, 0};
  return m_end;
}

std::vector<std::string> CurrentEnvironmentWithout(const std::vector<std::string>& drop)
{
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    for (const std::string& unwanted : drop)
      dropped = dropped || name == unwanted;
    if (!dropped)
      entries.push_back(text);
  }
  return entries;
}

}  // namespace Platform
