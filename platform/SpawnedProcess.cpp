#include "platform/SpawnedProcess.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

std::shared_ptr<SpawnedProcess> SpawnedProcess::Start(const Spec& spec, std::string* error)
{
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(spec.m_program.c_str()));
  for (const std::string& arg : spec.m_args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : spec.m_environment)
    envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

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
