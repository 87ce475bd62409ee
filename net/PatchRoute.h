#pragma once
// The patch route: which patches of the patch history lead from the installed version towards the newest
// one, and whether an interrupted chain of patches still follows the history.
//
// Every version of the history chooses one best update: the cheapest update that is not withdrawn, where an
// update costs its own weight plus the weights along the best updates of the versions it leads to. A route
// follows the best updates from the installed version.
//
// Pure functions: any thread.

#include "documents/PatchServerDocuments.h"

#include <optional>
#include <string>
#include <vector>

namespace PatchRoute {

struct Route {
  bool m_ok = false;
  // The patches to apply, in order; empty when nothing is to be applied (or when !m_ok).
  std::vector<PatchesTree::UpdateItem> m_updates;
  // The last version item's number: the newest version the history lists.
  std::string m_newestVersion;
};

// The route from `installedVersion`. With `releaseVersion`, the route stops before a patch that leads
// beyond that version (the server's current release); without it, it may reach advance patches. The route
// also stops where the patch tool would need a second run (the next patch has another dudeVuvodudID).
// Not ok when the route would not increase the version at every step, or when the installed version has no
// best update and is not the newest version listed.
Route FindRoute(const PatchesTree& tree, const std::string& installedVersion,
                const std::optional<std::string>& releaseVersion);

// Whether each version of `sequence` leads to the next by its best update (true for fewer than two versions).
bool CheckSequence(const PatchesTree& tree, const std::vector<std::string>& sequence);

}  // namespace PatchRoute
