#include "platform/GameProcess.h"

#include "platform/SpawnedProcess.h"

#include <sys/types.h>

#include <charconv>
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

// The executable of process `pid`; empty when it is gone or not ours to see.
fs::path ExecutableOf(const std::string& pid)
{
  std::error_code error;
  fs::path exe = fs::read_symlink(fs::path("/proc") / pid / "exe", error);
  return error ? fs::path() : exe;
}

bool IsProcessOf(const std::string& pid, const fs::path& canonicalExecutable)
{
  fs::path exe = ExecutableOf(pid);
  return !exe.empty() && exe == canonicalExecutable;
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

bool IsExecutableRunning(const fs::path& executable)
{
  const fs::path wanted = Canonical(executable);
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    int pid = 0;
    auto [rest, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed == std::errc() && rest == name.data() + name.size() && IsProcessOf(name, wanted))
      return true;
  }
  return false;
}

}  // namespace Platform
