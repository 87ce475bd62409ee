/*
 * Fills the "ePay" folder from "ePay_original" and then starts the updater inside it. Each step
 * runs only when the one before it succeeded, and the result tells only whether the process
 * started, not how it ended.
 */
#include "launcher/game/EpayUpdate.h"

#include "basic/Report.h"
#include "platform/Process.h"

#include <filesystem>
#include <system_error>

namespace Game {
namespace fs = std::filesystem;
namespace {

// Copies the files (not folders) of `from` that `to` lacks; false at the first failed copy. A missing
// `from` has nothing to copy.
bool CopyMissingFiles(const fs::path& from, const fs::path& to)
{
  std::error_code error;
  // A failed open or step ends the loop without making the result false; only a failed copy does
  // that.
  for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (!it->is_regular_file(kindError))
      continue;
    const fs::path target = to / it->path().filename();
    if (fs::exists(target, kindError))
      continue;
    if (!fs::copy_file(it->path(), target, fs::copy_options::none, kindError)) {
      KR_REPORT("Can't copy %s: %s", it->path().c_str(), kindError.message().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

bool RunEpayUpdate(const std::string& base)
{
  const fs::path folder = fs::path(base) / "ePay";
  std::error_code error;
  // create_directory makes one level only, so `base` itself must already exist.
  if (!fs::is_directory(folder, error) && !fs::create_directory(folder, error))
    return false;
  if (!CopyMissingFiles(fs::path(base) / "ePay_original", folder))
    return false;
  Platform::StartOptions options = Platform::StartOptions::InFolder(folder.string());
  options.m_detachStandardStreams = true;
  options.m_forThePlayer = true;
  // The path is made absolute so that it stays right in the child, whose working folder is
  // `folder` and not the launcher's.
  Platform::StartResult started =
      Platform::StartProcess((fs::absolute(folder, error) / "autoupdate.exe").string(),
                             {"autoupdate.xml", "0", "0"}, options);
  if (!started)
    KR_REPORT("Can't start the ePay updater: %s", started.m_error.c_str());
  return bool(started);
}

}  // namespace Game
