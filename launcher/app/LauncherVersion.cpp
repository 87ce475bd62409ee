#include "launcher/app/LauncherVersion.h"

namespace LauncherVersion {
namespace {

// Kept whole in the program file, where krtool release-launcher looks for it.
[[gnu::used]] constexpr char kStamp[] = KR_LAUNCHER_VERSION_STAMP_PREFIX KR_LAUNCHER_VERSION;

}  // namespace

std::string_view OfThisBuild()
{
  return std::string_view(kStamp).substr(kStampPrefix.size());
}

}  // namespace LauncherVersion
