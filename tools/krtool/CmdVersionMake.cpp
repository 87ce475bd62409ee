// krtool version make: writes the game version file of an installation tree, as the publisher ships it.
#include "crypto/RsaSign.h"
#include "gamebase/GameVersionFormats.h"
#include "gamebase/GameVersionWriter.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fnmatch.h>

namespace KrTool {
namespace {

// Describes an installation tree and writes the result as a format 4 or format 5 game version
// file. RunVersionMake parses the arguments, loads the signing key for format 5 only, has
// DescribeTree collect folders and files, and then sets the flags of each record before the whole
// list is serialised. That order matters, because the flags have to be final when the file is
// built and signed. MatchesAny decides which records an option touches, and RelativeInside finds
// the one path to leave out of the tree.
bool MatchesAny(const std::vector<std::string>& globs, const std::string& path)
{
  for (const std::string& glob : globs)
    if (::fnmatch(glob.c_str(), path.c_str(), 0) == 0)
      return true;
  return false;
}

// OUT's path relative to ROOT when it lies inside it (so that an earlier version file is not described).
std::string RelativeInside(const std::string& root, const std::string& out)
{
  namespace fs = std::filesystem;
  // weakly_canonical resolves the part of a path that exists and keeps the rest, so OUT need not
  // exist yet. For root /srv/game/, the output /srv/game/Profiles/game.version gives
  // "Profiles/game.version", while /srv/new.version gives "../new.version" and so an empty string.
  std::error_code error;
  const fs::path relative = fs::weakly_canonical(out, error).lexically_relative(fs::weakly_canonical(root, error));
  const std::string text = relative.generic_string();
  return relative.empty() || text.starts_with("..") ? std::string() : text;
}

int RunVersionMake(std::span<char*> args)
{
  std::vector<std::string> positional, marks, quickOnly;
  int32_t format = 5;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool takesValue = !std::strcmp(args[i], "--format") || !std::strcmp(args[i], "--mark") ||
                            !std::strcmp(args[i], "--quick-only");
    // This has to come before the branches below, which read args[++i] without looking at the end
    // of the list again.
    if (takesValue && i + 1 == args.size())
      return Fail(kUsage, std::string(args[i]) + " needs a value");
    if (!std::strcmp(args[i], "--format")) {
      const std::string value = args[++i];
      if (value != "4" && value != "5")
        return Fail(kUsage, "--format is 4 or 5");
      format = value == "4" ? 4 : 5;
    } else if (!std::strcmp(args[i], "--mark")) {
      marks.emplace_back(args[++i]);
    } else if (!std::strcmp(args[i], "--quick-only")) {
      quickOnly.emplace_back(args[++i]);
    } else if (args[i][0] == '-' && args[i][1] == '-') {
      return Fail(kUsage, std::string("unknown option ") + args[i]);
    } else {
      // Just a double dash marks an option, so an argument such as "-x" is taken as a positional
      // one.
      positional.emplace_back(args[i]);
    }
  }
  if (positional.size() != 4)
    return Fail(kUsage, "version make needs ROOT VERSION KEY.der OUT (see krtool version make --help)");
  std::string root = positional[0];
  const std::string& version = positional[1];
  const std::string& keyPath = positional[2];
  const std::string& outPath = positional[3];
  // The slash is added once, so "/srv/game" and "/srv/game/" lead to the same result.
  if (!root.ends_with('/'))
    root += '/';
  if (version.empty() || (format == 4 && version.size() > Game::GameVersion4::kMaxNameLength))
    return Fail(kUsage, "VERSION must hold 1 to 4095 bytes");

  // Stays null for format 4, so it may be dereferenced only in the format 5 branch further down.
  Strong<Crypto::IRsaSign> key;
  if (format == 5) {
    std::vector<uint8_t> keyBytes;
    std::string error;
    if (!ReadFileBytes(keyPath, keyBytes, error))
      return Fail(kUsage, error);
    key = Crypto::CreateRsaSign(keyBytes);
    if (!key)
      return Fail(kUsage, "not an RSA key (DER): '" + keyPath + "'");
  }

  const std::string skipped = RelativeInside(root, outPath);
  std::vector<Strong<Game::GameFolder>> folders;
  std::string error;
  // When OUT lies outside the tree, skipped is empty and no file path equals it, so nothing is
  // left out.
  if (!Game::DescribeTree(root, format, [&](const std::string& path) { return path != skipped; }, folders, error))
    return Fail(kFailed, error);

  size_t files = 0, marked = 0, quick = 0;
  for (const Strong<Game::GameFolder>& folder : folders) {
    // Format 4 names hold at least one byte: the root folder is named "./" there.
    if (format == 4 && folder->m_name.empty())
      folder->m_name = "./";
    for (const Strong<Game::Content>& record : folder->m_contents) {
      // Nothing is put between the two names, so a folder name has to bring its own trailing
      // slash, as "./" does.
      const std::string path = folder->m_name + record->m_name;
      if (format == 4 && (path.size() > Game::GameVersion4::kMaxNameLength))
        return Fail(kFailed, "'" + path + "' is longer than format 4 allows (4095 bytes)");
      // Both bits start set (value 3) and the options can only clear them. A file that misses
      // every --mark drops to 1, one that matches --quick-only drops to 2, and one to which both
      // apply ends at 0.
      uint8_t flags = Game::Content::kFullHash | Game::Content::kMarked;
      // Without any --mark the list is empty and every file stays marked; the first --mark turns
      // the option into a filter.
      if (!marks.empty() && !MatchesAny(marks, path))
        flags &= ~Game::Content::kMarked;
      if (MatchesAny(quickOnly, path))
        flags &= ~Game::Content::kFullHash;
      record->m_flags = flags;
      ++files;
      marked += (flags & Game::Content::kMarked) != 0;
      quick += (flags & Game::Content::kFullHash) == 0;
    }
  }

  std::vector<uint8_t> file;
  if (format == 5) {
    // CreateRsaSign accepts public keys too, as the verify command relies on, so a key without its
    // private half is noticed here, when signing fails.
    if (!Game::MakeGameVersion5(version, folders, *key, file))
      return Fail(kUsage, "cannot sign with '" + keyPath + "': it holds no private key");
  } else {
    file = Game::MakeGameVersion4(version, folders);
  }
  // The result is not looked at, because if the folder is still missing WriteFileBytes fails to
  // create the file and reports the reason.
  std::error_code ignored;
  const std::filesystem::path out(outPath);
  if (out.has_parent_path())
    std::filesystem::create_directories(out.parent_path(), ignored);
  // An existing OUT is truncated and rewritten. The mode 0644 applies just when the file is
  // created, so an existing file keeps its permissions.
  if (!WriteFileBytes(outPath, file, 0644, Overwrite::kAllow, error))
    return Fail(kFailed, error);
  std::printf("made %s: format %d, version %s, %zu folders, %zu files (%zu marked, %zu size and quick hash only)\n",
              outPath.c_str(), format, version.c_str(), folders.size(), files, marked, quick);
  return kOk;
}

}  // namespace
}  // namespace KrTool

// The first argument only forms the name of the registration variable; the words typed by the user
// are in the second.
KRTOOL_COMMAND(version_make, "version make", "ROOT VERSION KEY.der OUT [--format 4|5] [--mark GLOB]... [--quick-only GLOB]...",
               "Writes to OUT the game version file of the installation under ROOT: every regular file (OUT\n"
               "itself left out when it lies under ROOT), folders and files in byte order of their names, with\n"
               "size and checksums. Format 5 (the default) is signed with the private key KEY.der; format 4\n"
               "carries a CRC-32 only (KEY.der is then not read) and names the root folder \"./\".\n"
               "Every file gets flags 3 (full hash checked, in the marked subset) unless options say otherwise:\n"
               "  --mark GLOB        only files matching some --mark are in the marked subset (flag bit 1)\n"
               "  --quick-only GLOB  matching files are checked by size and quick hash only (flag bit 0 clear)\n"
               "GLOB is matched against the path relative to ROOT ('*' also matches '/').",
               KrTool::RunVersionMake)
