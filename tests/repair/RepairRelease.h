#pragma once
// The repair package of an installed game tree as the patch server publishes it, for the repair tests: the
// tree's files under "seed/1.0.3/" (the web seed), their v1 torrent under "patch/repair/1.0.3.torrent",
// the launcher's files ("bin/Launcher.exe" of the tree) with their torrent "patch/Launcher.torrent", and
// the tree's version file under "patch/repair/game.version"; the history names both repair files.
//
// Test thread only.

#include "tests/support/GameTree.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace RepairTest {

constexpr const char* kRipTorrentFile = "repair/1.0.3.torrent";
constexpr const char* kVersionFile = "repair/game.version";

// Publishes `tree` under `serverRoot` (its web seed at `serverUrl` + "seed/") and rewrites the history
// "patch/PatchesHistory.xdb" with the repair files. Fails the test when something cannot be made.
void PublishRepairPackage(const GameTree& tree, const std::filesystem::path& serverRoot, const std::string& serverUrl);

// The piece size of the published repair torrent.
int PieceSize(const std::filesystem::path& serverRoot);

// Publishes `launcherExe` as the launcher's files: "launcher/Launcher/Launcher.exe" under `serverRoot` (web
// seed `serverUrl` + "launcher/") and their torrent "patch/Launcher.torrent".
void PublishLauncherTorrent(const std::filesystem::path& launcherExe, const std::filesystem::path& serverRoot,
                            const std::string& serverUrl);

// The bytes of every piece of the torrent `torrentFile` that holds part of one of `files` (paths inside the
// torrent's folder): what a download of just those files has to fetch at most.
uint64_t BytesOfPiecesHolding(const std::filesystem::path& torrentFile, const std::vector<std::string>& files);

}  // namespace RepairTest
