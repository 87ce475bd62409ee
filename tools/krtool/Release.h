#pragma once
// `krtool release`: publishes one version of the game into a patch-server tree, which nginx (or any file
// server) serves under the launcher's hostPath. The tree, made by the first release and extended by each
// later one:
//   CurrentVersion.xdb, PatchesHistory.xdb   the documents the launcher asks for first
//   game.version                              the signed version file of the current release
//   repair/<V>/                               the full tree of every published version V: the repair
//                                             package, and what later releases make their patches from
//   patches/<PREFIX>_<FROM>_<V>_.patch/       a patch folder (PatchPublishing.h) from each earlier version
//   torrents/<PREFIX>_<FROM>_<V>.torrent      one torrent per patch folder, web seed <URL>patches/
//   torrents/repair_<V>.torrent               the repair package's torrent, web seed <URL>repair/
// The documents are written last, each atomically, so a client never meets a version whose files are not
// all in place; a release that fails half-way is simply run again.
//
// Each step of a release lives in its own file and adds its files and its part of the documents; a new
// kind of published content adds a step to the table in CmdRelease.cpp.
//
// Main thread of krtool.

#include "crypto/RsaSign.h"
#include "documents/PatchServerDocuments.h"

#include <filesystem>
#include <string>
#include <vector>

namespace KrTool {

struct ReleaseContext {
  std::filesystem::path m_serverDir;
  std::string m_newRoot;
  std::string m_version;
  std::string m_prefix;
  std::string m_tool;
  std::string m_webSeed;  // the URL of the server tree, ending with '/'
  std::vector<std::string> m_trackers;
  Strong<Crypto::IRsaSign> m_key;
  int m_level = 19;
  bool m_patchFromEveryVersion = true;  // else only from the previous release

  PatchesTree m_history;  // as read, changed by the steps, written at the end
  CurrentVersion m_current;

  // The folder holding the full tree of a published version.
  std::filesystem::path TreeOf(const std::string& version) const { return m_serverDir / "repair" / version; }
  // Makes "torrents/<name>.torrent" of `content` (a folder inside the tree) with the web seed of
  // `content`'s parent folder; returns the torrent's path relative to the tree, or empty with `error` set.
  std::string MakeTorrent(const std::filesystem::path& content, const std::string& name, std::string& error) const;
};

// The steps, in the order they run.
bool PublishRepairPackage(ReleaseContext& context, std::string& error);  // ReleaseRepair.cpp
bool PublishPatches(ReleaseContext& context, std::string& error);        // ReleasePatches.cpp

}  // namespace KrTool
