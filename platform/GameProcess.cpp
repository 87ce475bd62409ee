/*
 * Answers whether a game runs in two independent ways: by polling the one process handed to
 * PublishGameProcess, or by scanning the processes for an executable path. The published handle
 * sits behind a mutex, and readers copy it out first, so Poll and GetPid run without the lock.
 */
#include "platform/GameProcess.h"

#include "platform/ProcessScan.h"
#include "platform/SpawnedProcess.h"

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

namespace Platform {
namespace fs = std::filesystem;
namespace {

fs::path Canonical(const fs::path& path)
{
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : canonical;
}

struct PublishedGame {
  std::mutex m_lock;
  std::shared_ptr<SpawnedProcess> m_game;
};

PublishedGame& Published()
{
  static PublishedGame published;
  return published;
}

// The returned copy shares ownership, so a caller's process object outlives a concurrent
// replacement.
std::shared_ptr<SpawnedProcess> PublishedProcess()
{
  std::lock_guard<std::mutex> guard(Published().m_lock);
  return Published().m_game;
}

}  // namespace

void PublishGameProcess(std::shared_ptr<SpawnedProcess> game)
{
  std::lock_guard<std::mutex> guard(Published().m_lock);
  Published().m_game = std::move(game);
}

bool IsPublishedGameRunning()
{
  std::shared_ptr<SpawnedProcess> game = PublishedProcess();
  return game && game->Poll().m_kind == ProcessExit::Kind::Running;
}

std::optional<pid_t> PublishedGamePid()
{
  std::shared_ptr<SpawnedProcess> game = PublishedProcess();
  if (!game)
    return std::nullopt;
  return game->GetPid();
}

// Compares path text exactly, hence the canonical form: "/opt/x/../game" must become "/opt/game"
// to match. When resolving fails, the path is compared as given.
bool IsExecutableRunning(const fs::path& executable)
{
  const std::string wanted = Canonical(executable).string();
  for (const ScannedProcess& process : ProcessScan())
    if (process.Executable() == wanted)
      return true;
  return false;
}

}  // namespace Platform
