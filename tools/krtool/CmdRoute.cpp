// krtool route: the patch route the launcher would take from an installed version through a patch history.
#include "documents/PatchServerDocuments.h"
#include "net/HttpEvents.h"
#include "net/PatchRoute.h"
#include "net/VersionCompare.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "tools/krtool/ResultOutput.h"
#include "xml/XmlDocument.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KrTool {
namespace {

// Turns the command line into one JSON object on the patch route. It parses the arguments, reads
// the history file into a tree, settles which release limits the route and lets
// PatchRoute::FindRoute search. Bad arguments, an unreadable file or a document that does not
// parse end the command before any JSON is written. A missing route still prints the object, with
// "error" in place of "route", and the exit code then tells the two cases apart.
int RunRoute(std::span<char*> args)
{
  std::vector<std::string> positional;
  std::optional<std::string> release;
  bool future = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!std::strcmp(args[i], "--release")) {
      if (i + 1 == args.size())
        return Fail(kUsage, "--release needs a version");
      release = args[++i];
    } else if (!std::strcmp(args[i], "--future")) {
      future = true;
    } else if (args[i][0] == '-' && args[i][1] == '-') {
      // Reading the second character is fine even for an empty argument, since the first test
      // already stops at its terminator. An argument with a single dash counts as positional.
      return Fail(kUsage, std::string("unknown option ") + args[i]);
    } else {
      positional.emplace_back(args[i]);
    }
  }
  if (positional.size() != 2)
    return Fail(kUsage, "route needs PATCHESHISTORY INSTALLED (see krtool route --help)");
  if (release && future)
    return Fail(kUsage, "--release and --future exclude each other");

  FILE* output = TakeResultOutput();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(positional[0], bytes, error))
    return Fail(kFailed, error);
  PatchesTree tree;
  if (!Xml::ReadDocument(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), tree))
    return Fail(kFailed, positional[0] + ": not a patch history (the launcher reports " +
                             std::to_string(HttpEvents::kBadDocument) + ")");
  const std::string& installed = positional[1];
  // The last entry in the file is taken as the newest, so the order of the history matters here.
  // With an empty history `release` stays unset, and the search gets no limit, just as with
  // --future.
  if (!future && !release && !tree.m_versions.empty())
    release = tree.m_versions.back().m_versionNumber;

  const PatchRoute::Route route = PatchRoute::FindRoute(tree, installed, future ? std::nullopt : release);
  nlohmann::ordered_json json;
  json["installed"] = installed;
  // A default-constructed value is JSON null, so the key is present even when no limit applies.
  json["release"] = future || !release ? nlohmann::ordered_json() : nlohmann::ordered_json(*release);
  json["newestVersion"] = route.m_newestVersion;
  // The bound is inclusive: an installed version that compares equal to m_oldVersionNumber is
  // already too old. This is reported whether or not a route was found.
  json["isOld"] = CompareVersions(installed, tree.m_oldVersionNumber) <= 0;
  if (route.m_ok) {
    // Created explicitly as an array, so that a successful route without updates prints as [] and
    // not as null.
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const PatchesTree::UpdateItem& update : route.m_updates)
      steps.push_back({{"patchedTo", update.m_patchedTo},
                       {"torrentFile", update.m_torrentFile},
                       {"weight", update.m_weight},
                       {"dudeVuvodudID", update.m_dudeVuvodudID}});
    json["route"] = steps;
  } else {
    json["error"] = HttpEvents::kNoRoute;
  }
  // The strings come from the command line and the history file and may hold invalid UTF-8, on
  // which the default handler of dump() would throw; `replace` prints a substitute character
  // instead.
  std::fprintf(output, "%s\n", json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  std::fflush(output);
  return route.m_ok ? kOk : kFailed;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(route, "route", "PATCHESHISTORY INSTALLED [--release VERSION] [--future]",
               "Prints as JSON the patch route the launcher would take from the installed version INSTALLED through\n"
               "the patch history PATCHESHISTORY (a \"PatchesHistory.xdb\"): for each patch, in the order they are\n"
               "applied, patchedTo, torrentFile, weight and dudeVuvodudID; whether the installation is too old to\n"
               "patch (isOld); and the newest version the history lists.\n"
               "  --release VERSION  the server's current release: the route stops before a patch beyond it\n"
               "                     (default: the newest version the history lists)\n"
               "  --future           no limit, as while the game runs or for an advance patch set\n"
               "When no route exists, \"error\" is -2 (what the page is told) and the exit code is 1.",
               KrTool::RunRoute)
