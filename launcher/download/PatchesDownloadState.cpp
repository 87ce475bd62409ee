#include "launcher/download/PatchesDownloadState.h"

#include "launcher/app/AppParams.h"

#include <filesystem>
#include <system_error>

namespace PatchesDownload {

Strong<PatchesDownloadState> PatchesDownloadState::Create(IMainWindow* window, const AppParams& params,
                                                          Strong<PatchInfos> patches)
{
  Strong<PatchesDownloadFunctor> functor =
      PatchesDownloadFunctor::Create(MakeStrong<PatchesDownloadView>(window), params, std::move(patches));
  return functor ? MakeStrong<PatchesDownloadState>(functor) : nullptr;
}

bool PatchesDownloadState::Start(bool full)
{
  std::error_code ignored;
  std::filesystem::remove_all(GetFunctor()->GetFolder() / "Full", ignored);
  return GetFunctor()->Start(full);
}

}  // namespace PatchesDownload
