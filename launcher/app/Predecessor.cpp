#include "launcher/app/Predecessor.h"

#include "launcher/app/AppParams.h"
#include "platform/Process.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr uint32_t kPredecessorWaitMs = 10000;

bool SameFileSystemObject(const std::filesystem::path& a, const std::filesystem::path& b)
{
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

// True when `file` lies in `folder` or any folder below it.
bool LiesIn(const std::filesystem::path& file, const std::filesystem::path& folder)
{
  for (std::filesystem::path walk = file.parent_path(); !walk.empty(); walk = walk.parent_path()) {
    if (SameFileSystemObject(walk, folder))
      return true;
    if (walk == walk.root_path())
      break;
  }
  return false;
}

}  // namespace

void WaitForPredecessor(const AppParams& params)
{
  pid_t parent = Platform::ParentProcessId();
  if (parent == 0)
    return;
  std::filesystem::path parentPath = Platform::ProcessExecutablePath(parent);
  bool updating = (params.m_updateMode || params.m_reinstallMode) && !parentPath.empty() &&
                  !params.m_switchPath.empty() && LiesIn(parentPath, params.m_switchPath);
  std::filesystem::path ownName = std::filesystem::path(params.m_modulePath).filename();
  bool anotherLauncher = !parentPath.empty() && parentPath.filename() == ownName &&
                         SameFileSystemObject(parentPath.filename(), ownName);
  if (!updating && !anotherLauncher)
    return;
  if (!Platform::WaitForProcessExit(parent, kPredecessorWaitMs))
    Platform::KillProcess(parent);
}
