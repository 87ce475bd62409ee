#pragma once
// The download of the launcher's files (id 40234): LauncherDownloadState's child from command 2701 until
// command 2702 takes the download folder.
//
// Main thread only.

#include "launcher/selfupdate/LauncherDownloadFilesFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"

namespace LauncherDownloadFiles {

class LauncherDownloadFilesState final : public LeafState<LauncherDownloadFilesFunctor> {
public:
  explicit LauncherDownloadFilesState(Strong<LauncherDownloadFilesFunctor> functor)
      : LeafState(std::move(functor), StateId::LauncherDownloadFiles)
  {
  }
};

}  // namespace LauncherDownloadFiles
