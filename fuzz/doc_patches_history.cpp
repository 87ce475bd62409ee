// "PatchesHistory.xdb" from arbitrary bytes: the reader and writer, then the patch route from each listed
// version (limited to several releases and not at all) and the sequence check. A route that is reported must
// raise the version at every step, keep to one tool run and to the release, avoid withdrawn patches, and be
// what the sequence check accepts.
#include "documents/PatchServerDocuments.h"
#include "fuzz/DocumentFuzzing.h"
#include "net/PatchRoute.h"
#include "net/VersionCompare.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Enough starting points to reach the interesting shapes while each input stays fast.
constexpr size_t kMaxStarts = 16;

void CheckRoute(const PatchesTree& tree, const std::string& installed, const std::optional<std::string>& release)
{
  const PatchRoute::Route route = PatchRoute::FindRoute(tree, installed, release);
  if (!route.m_ok) {
    if (!route.m_updates.empty())
      __builtin_trap();
    return;
  }
  if (route.m_updates.size() > tree.m_versions.size())
    __builtin_trap();
  std::vector<std::string> sequence{installed};
  for (size_t i = 0; i < route.m_updates.size(); ++i) {
    const PatchesTree::UpdateItem& update = route.m_updates[i];
    if (update.m_beaten)
      __builtin_trap();
    if (release && CompareVersions(update.m_patchedTo, *release) > 0)
      __builtin_trap();
    if (i > 0 && (CompareVersions(route.m_updates[i - 1].m_patchedTo, update.m_patchedTo) >= 0 ||
                  route.m_updates[i - 1].m_dudeVuvodudID != update.m_dudeVuvodudID))
      __builtin_trap();
    sequence.push_back(update.m_patchedTo);
  }
  if (!PatchRoute::CheckSequence(tree, sequence))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  DocumentFuzzing::SilenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<PatchesTree> tree = DocumentFuzzing::ReadAndRoundTrip<PatchesTree>(bytes);
  if (!tree)
    return 0;
  const size_t starts = std::min(tree->m_versions.size(), kMaxStarts);
  const std::string newest = tree->m_versions.empty() ? std::string() : tree->m_versions.back().m_versionNumber;
  for (size_t i = 0; i < starts; ++i) {
    const std::string& installed = tree->m_versions[i].m_versionNumber;
    CheckRoute(*tree, installed, std::nullopt);
    CheckRoute(*tree, installed, newest);
    CheckRoute(*tree, installed, installed);
    CheckRoute(*tree, installed, tree->m_oldVersionNumber);
  }
  CheckRoute(*tree, tree->m_oldVersionNumber, std::nullopt);
  return 0;
}
