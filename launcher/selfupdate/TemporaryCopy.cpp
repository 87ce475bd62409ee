#include "launcher/selfupdate/TemporaryCopy.h"

#include "launcher/app/PathJoin.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <system_error>

namespace SelfUpdate {
namespace fs = std::filesystem;

fs::path TemporaryCopiesFolder(const std::string& root)
{
  return JoinPath(root, Resources::LoadString(StringId::LauncherTempFolder));
}

bool IsTemporaryCopyOf(const std::string& root, const fs::path& folder)
{
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(fs::absolute(folder, error), error);
  if (error || canonical.empty())
    return false;
  const fs::path normal = canonical.has_filename() ? canonical : canonical.parent_path();
  return normal.filename().string().rfind(kTemporaryCopyPrefix, 0) == 0 &&
         fs::equivalent(normal.parent_path(), TemporaryCopiesFolder(root), error);
}

}  // namespace SelfUpdate
