#include "launcher/download/PatchFileNames.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cctype>

namespace PatchesDownload {

namespace {
constexpr char kPatchExtension[] = ".patch";
}

bool IsSkippedPatchFile(const std::filesystem::path& file)
{
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (extension != kPatchExtension)
    return false;
  static const std::string suffix = Resources::LoadString(StringId::SkippedFileSuffix);
  return !suffix.empty() && file.stem().string().ends_with(suffix);
}

}  // namespace PatchesDownload
