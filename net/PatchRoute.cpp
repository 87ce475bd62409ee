#include "net/PatchRoute.h"

#include "net/VersionCompare.h"

#include <cstdint>
#include <limits>
#include <map>

namespace PatchRoute {

namespace {

struct Node {
  const PatchesTree::VersionItem* m_item = nullptr;
  const PatchesTree::UpdateItem* m_best = nullptr;
};

using NodeMap = std::map<std::string, Node, std::less<>>;

// One node per version number (the first item of a number when the history lists it twice), each with its
// best update chosen. The versions choose from the newest to the oldest, so a chain is priced along the
// choices already made.
NodeMap ChooseBestUpdates(const PatchesTree& tree)
{
  NodeMap nodes;
  for (const PatchesTree::VersionItem& item : tree.m_versions)
    nodes.try_emplace(item.m_versionNumber, Node{&item, nullptr});

  // Downgrade patches can make the chosen updates form a cycle; a chain never visits more nodes than exist.
  const size_t longestChain = nodes.size();
  auto chainWeight = [&](const std::string& from) {
    int64_t total = 0;
    auto node = nodes.find(from);
    for (size_t steps = 0; steps < longestChain && node != nodes.end() && node->second.m_best; ++steps) {
      total += node->second.m_best->m_weight;
      node = nodes.find(node->second.m_best->m_patchedTo);
    }
    return total;
  };

  for (auto item = tree.m_versions.rbegin(); item != tree.m_versions.rend(); ++item) {
    auto node = nodes.find(item->m_versionNumber);
    if (node->second.m_item != &*item)
      continue;  // a repeated number: only the first item is reachable
    int64_t lowest = std::numeric_limits<int32_t>::max();
    const PatchesTree::UpdateItem* best = nullptr;
    for (const PatchesTree::UpdateItem& update : item->m_updates) {
      if (update.m_beaten)
        continue;
      const int64_t total = int64_t(update.m_weight) + chainWeight(update.m_patchedTo);
      if (total < lowest) {
        lowest = total;
        best = &update;
      }
    }
    node->second.m_best = best;
  }
  return nodes;
}

const PatchesTree::UpdateItem* BestUpdateOf(const NodeMap& nodes, const std::string& version)
{
  auto node = nodes.find(version);
  return node == nodes.end() ? nullptr : node->second.m_best;
}

}  // namespace

Route FindRoute(const PatchesTree& tree, const std::string& installedVersion,
                const std::optional<std::string>& releaseVersion)
{
  Route route;
  if (!tree.m_versions.empty())
    route.m_newestVersion = tree.m_versions.back().m_versionNumber;
  const NodeMap nodes = ChooseBestUpdates(tree);

  const PatchesTree::UpdateItem* current = BestUpdateOf(nodes, installedVersion);
  if (!current) {
    route.m_ok = installedVersion == route.m_newestVersion;
    return route;
  }
  const PatchesTree::UpdateItem* previous = nullptr;
  // Each step raises the version, so the walk ends within the number of versions.
  while (current) {
    if (previous && CompareVersions(previous->m_patchedTo, current->m_patchedTo) >= 0) {
      route.m_updates.clear();
      return route;
    }
    if (releaseVersion && CompareVersions(current->m_patchedTo, *releaseVersion) > 0)
      break;
    if (previous && previous->m_dudeVuvodudID != current->m_dudeVuvodudID)
      break;
    route.m_updates.push_back(*current);
    previous = current;
    current = BestUpdateOf(nodes, current->m_patchedTo);
  }
  route.m_ok = true;
  return route;
}

bool CheckSequence(const PatchesTree& tree, const std::vector<std::string>& sequence)
{
  if (sequence.size() < 2)
    return true;
  const NodeMap nodes = ChooseBestUpdates(tree);
  for (size_t i = 0; i + 1 < sequence.size(); ++i) {
    const PatchesTree::UpdateItem* best = BestUpdateOf(nodes, sequence[i]);
    if (!best || best->m_patchedTo != sequence[i + 1])
      return false;
  }
  return true;
}

}  // namespace PatchRoute
