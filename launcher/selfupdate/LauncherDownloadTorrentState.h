#pragma once
// The fetch of the launcher torrent (id 40123): LauncherDownloadState's child from command 2700 until
// command 2701 takes the torrent's path.
//
// Main thread only.

#include "launcher/selfupdate/LauncherDownloadTorrentFunctor.h"
#include "launcher/states/LeafState.h"
#include "launcher/states/StateIds.h"

namespace LauncherDownloadTorrent {

class LauncherDownloadTorrentState final : public LeafState<LauncherDownloadTorrentFunctor> {
public:
  explicit LauncherDownloadTorrentState(Strong<LauncherDownloadTorrentFunctor> functor)
      : LeafState(std::move(functor), StateId::LauncherDownloadTorrent)
  {
  }
};

}  // namespace LauncherDownloadTorrent
