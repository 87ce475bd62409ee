// krtool release-launcher: publishes a launcher build for the launcher's self-update.
#include "crypto/RsaSign.h"
#include "documents/PatchServerDocuments.h"
#include "gamebase/GameVersion.h"
#include "gamebase/GameVersionWriter.h"
#include "launcher/app/LauncherVersion.h"
#include "launcher/selfupdate/LauncherCopyCheck.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"
#include "torrent/TorrentMaker.h"
#include "xml/XmlDocument.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

namespace KrTool {
namespace {

namespace fs = std::filesystem;

// The published copy's folder under the server folder; the torrent is named after it.
constexpr char kCopyFolder[] = "Launcher";
// The program in BIN_DIR whose bytes are searched for the version stamp.
constexpr char kLauncherProgram[] = "Launcher.exe";
constexpr char kTorrentFile[] = "Launcher.torrent";
constexpr char kCurrentVersionFile[] = "CurrentVersion.xdb";

// The command line as ParseOptions reads it. The version and the base version file may stay empty
// there; RunReleaseLauncher fills them in from the build and from the server's documents.
struct Options {
  std::string serverDir;
  std::string binDir;
  std::string version;
  std::string keyPath;
  std::string baseVersionFile;
  std::vector<std::string> webSeeds;
};

// The folder named `name` of `folders`, made (in name order) when missing.
Game::GameFolder& FolderNamed(std::vector<Strong<Game::GameFolder>>& folders, const std::string& name)
{
  // The binary search needs the folders sorted by name, and inserting at the found place keeps
  // them so. With "bin/" and "data/" present, "bin/x/" is placed between the two.
  auto at = std::lower_bound(folders.begin(), folders.end(), name,
                             [](const Strong<Game::GameFolder>& folder, const std::string& n) { return folder->m_name < n; });
  if (at == folders.end() || (*at)->m_name != name) {
    auto folder = MakeStrong<Game::GameFolder>();
    folder->m_name = name;
    // An insertion can move the vector's storage, so the iterator is taken anew from the result.
    at = folders.insert(at, folder);
  }
  // The reference is to the folder object, not to its place in the vector, so later insertions
  // into the vector do not move it.
  return **at;
}

// Puts `record` into `folder` in name order, replacing a record of the same name.
void PutRecord(Game::GameFolder& folder, Strong<Game::Content> record)
{
  auto& contents = folder.m_contents;
  // The records must already be sorted by name, as in FolderNamed.
  auto at = std::lower_bound(contents.begin(), contents.end(), record->m_name,
                             [](const Strong<Game::Content>& c, const std::string& n) { return c->m_name < n; });
  // A file of the build takes the place of the base release's record of that name, so no name
  // appears twice.
  if (at != contents.end() && (*at)->m_name == record->m_name)
    *at = std::move(record);
  else
    contents.insert(at, std::move(record));
}

// Reads the arguments without touching the file system. On failure it returns false with the
// message, and the options may be partly filled.
bool ParseOptions(std::span<char*> args, Options& options, std::string& error)
{
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    // Each option that reads args[++i] below must be listed here, since the test that follows is
    // the only guard against running past the last argument.
    const bool takesValue = arg == "--version" || arg == "--key" || arg == "--webseed" || arg == "--game-version";
    if (takesValue && i + 1 == args.size()) {
      error = arg + " needs a value";
      return false;
    }
    // A repeated option keeps its last value, except --webseed, which adds one seed each time.
    if (arg == "--version")
      options.version = args[++i];
    else if (arg == "--key")
      options.keyPath = args[++i];
    else if (arg == "--webseed")
      options.webSeeds.emplace_back(args[++i]);
    else if (arg == "--game-version")
      options.baseVersionFile = args[++i];
    else if (arg.starts_with("--")) {
      error = "unknown option " + arg;
      return false;
    } else
      positional.push_back(arg);
  }
  // --version and --game-version are not demanded, because both have a source of their own later
  // on.
  if (positional.size() != 2 || options.keyPath.empty() || options.webSeeds.empty()) {
    error = "release-launcher needs SERVER_DIR BIN_DIR --key KEY.der --webseed URL "
            "(see krtool release-launcher --help)";
    return false;
  }
  options.serverDir = positional[0];
  options.binDir = positional[1];
  return true;
}

// The version stamped into the launcher program `program` (launcher/app/LauncherVersion.h), read without
// running it; false with the reason when the file cannot be read or carries no stamp or two different ones.
bool ReadStampedVersion(const fs::path& program, std::string& version, std::string& error)
{
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(program.string(), bytes, error))
    return false;
  // This view and the entries of the set below point into the bytes, which must therefore stay
  // unchanged until the result is copied out.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A set, so the same stamp found at several places counts as one version; only different texts
  // make it grow.
  std::set<std::string_view> found;
  // The search goes on one byte behind the last hit and so covers the whole file, not just the
  // first stamp.
  for (size_t at = text.find(LauncherVersion::kStampPrefix); at != std::string_view::npos;
       at = text.find(LauncherVersion::kStampPrefix, at + 1)) {
    const size_t start = at + LauncherVersion::kStampPrefix.size();
    size_t end = start;
    // The version runs up to the first character that cannot belong to one, or to the end of the
    // file.
    while (end < text.size() && LauncherVersion::IsVersionCharacter(text[end]))
      ++end;
    // A prefix with no version character behind it is not counted as a stamp.
    if (end > start)
      found.insert(text.substr(start, end - start));
  }
  if (found.size() != 1) {
    error = "'" + program.string() + "' carries " + (found.empty() ? "no launcher version" : "two launcher versions") +
            ": is it a launcher build?";
    return false;
  }
  // Copied into a string of its own, as the bytes it points into are released on return.
  version = std::string(*found.begin());
  return true;
}

// The version file the copy carries: the base release's records, with the build's files as files of bin/.
bool DescribeRelease(const Options& options, const fs::path& copy, std::string& version,
                     std::vector<Strong<Game::GameFolder>>& folders, std::string& error)
{
  const fs::path base = options.baseVersionFile;
  // The loader takes the folder, with its closing slash, and the file name apart:
  // "a/b/game.version" becomes "a/b/" and "game.version", and a bare file name gets an empty
  // folder.
  Strong<Game::IGameVersion> loaded = Game::LoadGameVersion(
      Game::GameVersionFormat, base.parent_path().empty() ? "" : base.parent_path().generic_string() + "/",
      base.filename().string(), 0);
  if (!loaded) {
    error = "cannot load '" + options.baseVersionFile + "' (missing, or not signed with the built-in key)";
    return false;
  }
  // This is the version of the game release, not of the launcher; the new version file keeps it.
  version = loaded->GetVersion();
  folders = loaded->GetFolders();
  // Directories are passed over below, so a folder enters the version file only through a file in
  // it.
  for (auto entries = fs::recursive_directory_iterator(copy); entries != fs::recursive_directory_iterator(); ++entries) {
    if (!entries->is_regular_file())
      continue;
    const fs::path relative = entries->path().lexically_relative(copy);
    // The version file cannot hold a record of itself. Only one at the top of the copy matches; a
    // file of that name in a subfolder has a longer relative path and is recorded.
    if (relative == SelfUpdate::kVersionFileName)
      continue;
    // A file "ui/a.png" of the copy goes into the folder "bin/ui/", and one at the top has an
    // empty parent and goes into "bin/".
    const std::string parent = relative.parent_path().generic_string();
    Strong<Game::Content5> record = Game::DescribeFile5(entries->path().string(), relative.filename().string());
    if (!record) {
      error = "cannot read '" + entries->path().string() + "'";
      return false;
    }
    PutRecord(FolderNamed(folders, "bin/" + (parent.empty() ? "" : parent + "/")), record);
  }
  return true;
}

// Works from checks to publication: arguments, server documents, version stamp and key are settled
// first, then the copy is staged, described, signed and checked, and only then does it replace the
// published one. The torrent follows, and the announced version is written last. A failure before
// the swap leaves the published folder, torrent and announced version as they were.
int RunReleaseLauncher(std::span<char*> args)
{
  Options options;
  std::string error;
  if (!ParseOptions(args, options, error))
    return Fail(kUsage, error);
  const fs::path server(options.serverDir);
  // Read in full because only the launcher version is changed; the other fields are written back
  // as loaded.
  CurrentVersion current;
  if (!Xml::ReadDocumentFile(server / kCurrentVersionFile, current))
    return Fail(kFailed, "no readable " + (server / kCurrentVersionFile).string() + ": publish a release first");
  // Without --game-version the base is the version file named by the server's own history, whose
  // path is taken relative to the server folder.
  if (options.baseVersionFile.empty()) {
    PatchesTree tree;
    if (!Xml::ReadDocumentFile(server / "PatchesHistory.xdb", tree) || tree.m_versionFile.empty())
      return Fail(kUsage, "the server names no version file of its release: give --game-version FILE");
    options.baseVersionFile = (server / tree.m_versionFile).string();
  }
  // The version the server announces is the one the published launcher reports, or every launcher would
  // update itself at every start.
  std::string builtVersion;
  if (!ReadStampedVersion(fs::path(options.binDir) / kLauncherProgram, builtVersion, error))
    return Fail(kFailed, error);
  // --version serves only as a cross-check: it can stop the run but cannot change what is
  // announced.
  if (!options.version.empty() && options.version != builtVersion)
    return Fail(kUsage, "--version " + options.version + " differs from the version of the build, " + builtVersion);
  options.version = builtVersion;
  std::vector<uint8_t> keyBytes;
  if (!ReadFileBytes(options.keyPath, keyBytes, error))
    return Fail(kUsage, error);
  // A null result means that the bytes are no RSA key. A key without its private half is noticed
  // only when MakeGameVersion5 signs.
  Strong<Crypto::IRsaSign> key = Crypto::CreateRsaSign(keyBytes);
  if (!key)
    return Fail(kUsage, "not an RSA key (DER): '" + options.keyPath + "'");

  // The copy is staged beside the published one and swapped in whole.
  const fs::path copy = server / kCopyFolder;
  // Being in the same folder as the published copy lets the later rename move the whole tree in
  // one step.
  const fs::path staged = server / (std::string(kCopyFolder) + ".new");
  std::error_code fsError;
  // Leftovers of an interrupted run must go first, since the copy below does not overwrite and
  // would fail on files that exist. A missing folder is no error here.
  fs::remove_all(staged, fsError);
  fs::copy(options.binDir, staged, fs::copy_options::recursive, fsError);
  if (fsError)
    return Fail(kFailed, "cannot copy '" + options.binDir + "': " + fsError.message());
  // A version file that came along from BIN_DIR describes some other state; a new one is written
  // below.
  fs::remove(staged / SelfUpdate::kVersionFileName, fsError);

  std::string version;
  std::vector<Strong<Game::GameFolder>> folders;
  // Runs on the staged tree before the version file is added, so the records describe just the
  // build's files.
  if (!DescribeRelease(options, staged, version, folders, error))
    return Fail(kFailed, error);
  std::vector<uint8_t> versionFile;
  // Signing happens in memory, so a key without its private half ends the run before a version
  // file is written.
  if (!Game::MakeGameVersion5(version, folders, *key, versionFile))
    return Fail(kUsage, "cannot sign with '" + options.keyPath + "': it holds no private key");
  if (!WriteFileBytes((staged / SelfUpdate::kVersionFileName).string(), versionFile, 0644, Overwrite::kAllow, error))
    return Fail(kFailed, error);
  // What the launcher will check before it runs the copy, checked here with the same code.
  SelfUpdate::CopyCheck check = SelfUpdate::CheckLauncherCopy(staged);
  if (!check)
    return Fail(kFailed, "the copy would be refused: " + check.m_reason);

  // A rename cannot replace a folder that still holds files, so the old copy is removed first. If
  // that fails and files remain, the rename fails as well and its error is the one reported.
  fs::remove_all(copy, fsError);
  fs::rename(staged, copy, fsError);
  if (fsError)
    return Fail(kFailed, "cannot publish '" + copy.string() + "': " + fsError.message());
  BitTorrent::TorrentMakeOptions torrentOptions;
  torrentOptions.webSeeds = options.webSeeds;
  // A v1 torrent lists no padding entries, so the downloaded folder holds exactly the published files.
  torrentOptions.v1Only = true;
  // Made from the folder under its final name, since the torrent takes its name from it; made
  // before the rename it would be called "Launcher.new".
  BitTorrent::MadeTorrent made = BitTorrent::MakeTorrent(copy, torrentOptions);
  if (made.data.empty())
    return Fail(kFailed, made.error);
  // A view of the torrent's characters as bytes, without a copy; it is valid as long as the made
  // torrent lives.
  std::span<const uint8_t> torrentBytes(reinterpret_cast<const uint8_t*>(made.data.data()), made.data.size());
  if (!WriteFileBytes((server / kTorrentFile).string(), torrentBytes, 0644, Overwrite::kAllow, error))
    return Fail(kFailed, error);
  // The new version is announced only once the folder and its torrent are in place, so launchers
  // are not sent to a torrent that has yet to be written.
  current.m_launcherVersion = options.version;
  if (!Xml::WriteDocumentFile(server / kCurrentVersionFile, current))
    return Fail(kFailed, "cannot write " + (server / kCurrentVersionFile).string());
  std::printf("published launcher %s in %s (version file of %s, torrent %s)\n", options.version.c_str(),
              copy.c_str(), version.c_str(), (server / kTorrentFile).c_str());
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(release_launcher, "release-launcher",
               "SERVER_DIR BIN_DIR --key KEY.der --webseed URL... [--version V] [--game-version FILE]",
               "Publishes the launcher build in BIN_DIR for the launchers' self-update, in the patch server folder\n"
               "SERVER_DIR (the folder the launchers' hostPath addresses, holding CurrentVersion.xdb):\n"
               "  SERVER_DIR/Launcher/          the build's files and its version file \"game.version\": the\n"
               "                                release's version file (--game-version FILE, or the server's\n"
               "                                own, named in PatchesHistory.xdb) with the build's files as\n"
               "                                files of bin/, signed with the private key KEY.der; it becomes\n"
               "                                the installation's Profiles/game.version\n"
               "  SERVER_DIR/Launcher.torrent   the torrent of that folder, each --webseed URL a web seed (the\n"
               "                                URL of SERVER_DIR, ending in '/')\n"
               "  CurrentVersion.xdb            launcherVersion set to the version stamped into\n"
               "                                BIN_DIR/Launcher.exe (--version V must equal it)\n"
               "The copy is checked as the launcher checks it before anything is published.",
               KrTool::RunReleaseLauncher)
