#include "launcher/download/DiskSpaceChecker.h"

#include "platform/DiskSpace.h"

#include <optional>
#include <system_error>

namespace TorrentsBased {

bool DiskSpaceChecker::IsEnough(double bytes) const
{
  std::optional<uint64_t> available = Platform::AvailableDiskSpace(m_folder);
  return available && double(*available) > bytes;
}

Strong<IDiskSpaceChecker> CreateDiskSpaceChecker(const std::filesystem::path& folder)
{
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error || folder.empty())
    return nullptr;
  return MakeStrong<DiskSpaceChecker>(absolute.lexically_normal());
}

}  // namespace TorrentsBased
