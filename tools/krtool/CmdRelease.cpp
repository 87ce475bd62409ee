// krtool release: publishes a version of the game into a patch-server tree (Release.h).
#include "io/AtomicFile.h"
#include "net/VersionCompare.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "tools/krtool/PatchPublishing.h"
#include "tools/krtool/Release.h"
#include "torrent/TorrentMaker.h"
#include "xml/XmlDocument.h"

#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace KrTool {

// Carries one ReleaseContext through a whole publication. RunRelease fills it from the arguments,
// the signing key and the server's existing documents, the steps of kSteps work on it in turn, and
// its history and current version are written last. MakeTorrent works on the same context: it
// makes the torrent of one published item, stores it under torrents/ and returns its path relative
// to the server folder. An empty return means failure, with the reason in the error text.
std::string ReleaseContext::MakeTorrent(const fs::path& content, const std::string& name, std::string& error) const
{
  BitTorrent::TorrentMakeOptions options;
  // A client appends the torrent's own name to a web seed that ends in a slash, so the seed must
  // address the folder above the content. With the server folder /srv and the content /srv/a/b,
  // the parent is "a" and the seed is the base address followed by "a/".
  const std::string parent = content.parent_path().lexically_relative(m_serverDir).generic_string();
  options.webSeeds.push_back(m_webSeed + parent + "/");
  options.trackers = m_trackers;
  const BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(content, options);
  // Empty data is the sign of failure; the maker's own reason is added to the message.
  if (made.data.empty()) {
    error = "cannot make the torrent of " + content.string() + ": " + made.error;
    return {};
  }
  const std::string relative = "torrents/" + name + ".torrent";
  std::error_code code;
  // The code is not tested here, because a folder that could not be made shows up as a failed
  // write in the next step.
  fs::create_directories(m_serverDir / "torrents", code);
  if (!IO::ReplaceFileAtomically((m_serverDir / relative).string(),
                                 std::string_view(made.data.data(), made.data.size()))) {
    error = "cannot write " + (m_serverDir / relative).string();
    return {};
  }
  // Relative to the server folder, so the result does not depend on where that folder lies on this
  // machine.
  return relative;
}

namespace {

using ReleaseStep = bool (*)(ReleaseContext&, std::string&);
// The repair package comes first: the patches are made from the trees it keeps.
constexpr ReleaseStep kSteps[] = {PublishRepairPackage, PublishPatches};

constexpr const char* kCurrentVersionFile = "CurrentVersion.xdb";
constexpr const char* kHistoryFile = "PatchesHistory.xdb";

// A missing file is a success and leaves the document as the caller passed it, which lets the
// first release into a new server folder start from empty documents. Only a file that exists and
// cannot be read is an error.
template <typename Document>
bool ReadIfPresent(const fs::path& path, Document& document, std::string& error)
{
  std::error_code code;
  if (!fs::exists(path, code))
    return true;
  if (!Xml::ReadDocumentFile(path, document)) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

// The document is turned into text first and then handed over in one piece to replace the file.
template <typename Document>
bool WriteDocument(const fs::path& path, const Document& document, std::string& error)
{
  if (!IO::ReplaceFileAtomically(path.string(), Xml::WriteDocument(document))) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

int RunRelease(std::span<char*> args)
{
  ReleaseContext context;
  // The defaults are set before the arguments are read, so --name and --tool simply overwrite
  // them.
  context.m_prefix = kDefaultPatchPrefix;
  context.m_tool = DefaultPatchTool();
  std::vector<std::string> positional;
  std::string keyPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string option = args[i];
    // Each option whose branch below reads args[++i] must be listed here, as this is the only
    // range test. The flag --previous-only has no value and is therefore absent.
    const bool takesValue = option == "--version" || option == "--key" || option == "--webseed" ||
                            option == "--tracker" || option == "--name" || option == "--tool" || option == "--level";
    if (takesValue && i + 1 == args.size())
      return Fail(kUsage, option + " needs a value");
    // A repeated option keeps its last value, except --tracker, which adds one tracker each time.
    if (option == "--version")
      context.m_version = args[++i];
    else if (option == "--key")
      keyPath = args[++i];
    else if (option == "--webseed")
      context.m_webSeed = args[++i];
    else if (option == "--tracker")
      context.m_trackers.emplace_back(args[++i]);
    else if (option == "--name")
      context.m_prefix = args[++i];
    else if (option == "--tool")
      context.m_tool = args[++i];
    else if (option == "--level")
      context.m_level = std::atoi(args[++i]);
    else if (option == "--previous-only")
      context.m_patchFromEveryVersion = false;
    else if (option.starts_with("--"))
      return Fail(kUsage, "unknown option " + option);
    else
      positional.push_back(option);
  }
  if (positional.size() != 2 || context.m_version.empty() || keyPath.empty() || context.m_webSeed.empty())
    return Fail(kUsage, "release needs SERVER_DIR NEW_ROOT --version V --key KEY.der --webseed URL "
                        "(see krtool release --help)");
  context.m_serverDir = positional[0];
  context.m_newRoot = positional[1];
  // MakeTorrent appends the folder path directly to this address. Without the slash, a base ending
  // in "game" and a folder "a" would run together as "gamea/".
  if (!context.m_webSeed.ends_with('/'))
    context.m_webSeed += '/';

  std::string error;
  // The check takes a pair of versions, as a patch name has two; only the new one is known yet, so
  // it fills both places.
  if (!CheckPatchNames(context.m_prefix, context.m_version, context.m_version, error))
    return Fail(kUsage, error);
  if (!ReadSigningKey(keyPath, context.m_key, error))
    return Fail(kUsage, error);
  // Only a warning: the release goes on with the given key.
  if (!IsGameVersionKey(*context.m_key))
    std::fprintf(stderr, "krtool: warning: %s is not the game version key of this build; its launchers will "
                         "refuse the release\n", keyPath.c_str());
  std::error_code code;
  // Tested before the server folder is created, so a mistyped game tree leaves nothing behind.
  if (!fs::is_directory(context.m_newRoot, code))
    return Fail(kUsage, "no game tree at " + context.m_newRoot);
  fs::create_directories(context.m_serverDir, code);
  // Both documents are loaded before the steps run, because the steps work on the context and the
  // same objects are written back at the end.
  if (!ReadIfPresent(context.m_serverDir / kHistoryFile, context.m_history, error) ||
      !ReadIfPresent(context.m_serverDir / kCurrentVersionFile, context.m_current, error))
    return Fail(kFailed, error);
  // The new version is compared with each published one, not just the last, and an equal version
  // is refused too: publishing the same number twice gives a comparison of 0.
  for (const PatchesTree::VersionItem& item : context.m_history.m_versions) {
    if (CompareVersions(item.m_versionNumber, context.m_version) >= 0)
      return Fail(kUsage, "version " + item.m_versionNumber + " is already published; a release must be newer");
  }

  // The first failing step ends the run before the two documents are written below, though files
  // it or an earlier step placed in the server folder may remain.
  for (ReleaseStep step : kSteps) {
    if (!step(context, error))
      return Fail(kFailed, error);
  }
  // The history first: the current version must never name a version the history does not lead to.
  context.m_current.m_gameVersion = context.m_version;
  // The second write is reached only when the first succeeded, so a failed history write leaves
  // the current version file untouched.
  if (!WriteDocument(context.m_serverDir / kHistoryFile, context.m_history, error) ||
      !WriteDocument(context.m_serverDir / kCurrentVersionFile, context.m_current, error))
    return Fail(kFailed, error);
  std::printf("released %s into %s\n", context.m_version.c_str(), context.m_serverDir.string().c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(release, "release",
               "SERVER_DIR NEW_ROOT --version V --key KEY.der --webseed URL [--tracker URL]... [--name PREFIX]\n"
               "        [--tool PATH] [--level N] [--previous-only]",
               "Publishes the game tree NEW_ROOT as version V into the patch-server tree SERVER_DIR (made when\n"
               "missing): the full tree as repair package, a patch folder from every version published before\n"
               "(--previous-only: from the last one only) with the tool and signatures, one torrent each with\n"
               "the web seed under URL (the address at which SERVER_DIR is served, the launcher's hostPath),\n"
               "the signed game.version, and PatchesHistory.xdb and CurrentVersion.xdb (written last) with the\n"
               "patch sizes as route weights. Each --tracker URL goes into every torrent as an announce URL\n"
               "(one tier each; `krtool torrent hash` prints what the tracker's whitelist needs). V must be\n"
               "newer than every published version. KEY.der must be the private half of the game version key\n"
               "the launchers were built with.",
               KrTool::RunRelease)
