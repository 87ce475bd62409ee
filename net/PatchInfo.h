#pragma once
// What the document servers hand over to the downloads: the patches of a route with their torrent files,
// and the files a repair needs. They outlive the client that fetched them.
//
// Made on the main thread; afterwards read by one thread at a time.

#include "basic/RefCounter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One patch of the route.
class PatchInfo : public RefCounter {
public:
  enum Kind : int32_t { kRoutePatch = 1 };

  PatchInfo(std::string patchedTo, int32_t kind, std::string torrentFile, std::string torrent)
      : m_patchedTo(std::move(patchedTo)), m_kind(kind), m_torrentFile(std::move(torrentFile)), m_torrent(std::move(torrent))
  {
  }

  std::string m_patchedTo;    // the version the patch leads to
  int32_t m_kind;             // kRoutePatch for every patch of a route
  std::string m_torrentFile;  // the torrent's name under the server's path prefix
  std::string m_torrent;      // the torrent file's bytes
};

// The patches of a route, in the order they are applied.
class PatchInfos : public RefCounter {
public:
  std::vector<Strong<PatchInfo>> m_patches;
};

// The files of a repair.
class RipPatchInfo : public RefCounter {
public:
  std::string m_versionFile;          // bytes of the server's game version file
  std::string m_ripTorrentFile;       // name of the repair package's torrent
  std::string m_ripTorrent;           // its bytes
  std::string m_launcherTorrentFile;  // "Launcher.torrent"
  std::string m_launcherTorrent;      // its bytes
};
