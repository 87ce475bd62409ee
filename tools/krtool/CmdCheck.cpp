// krtool check fast|full: runs the launcher's own checks on an installation.
#include "gamebase/GameVersion.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FullCheckReport.h"

#include <cstdio>
#include <cstring>

namespace KrTool {
namespace {

// Exit code when the version file cannot be loaded.
constexpr int kNoVersion = 2;
constexpr const char* kVersionFile = "Profiles/game.version";

struct Arguments {
  bool m_full = false;
  bool m_markedOnly = false;
  std::string m_root;
};

// Options and positionals may come in either order, since positionals are collected first and
// counted at the end. "full --marked-only /opt/game" gives m_full and m_markedOnly true and the
// root "/opt/game/". An argument with a single leading dash counts as a positional.
int ParseArguments(std::span<char*> args, Arguments& parsed)
{
  std::vector<std::string> positional;
  for (char* arg : args) {
    if (!std::strcmp(arg, "--marked-only"))
      parsed.m_markedOnly = true;
    else if (arg[0] == '-' && arg[1] == '-')
      return Fail(kUsage, std::string("unknown option ") + arg);
    else
      positional.emplace_back(arg);
  }
  if (positional.size() != 2 || (positional[0] != "fast" && positional[0] != "full"))
    return Fail(kUsage, "check needs fast|full ROOT (see krtool check --help)");
  parsed.m_full = positional[0] == "full";
  parsed.m_root = positional[1];
  // The root is joined to file names by plain concatenation, and RunFast cuts its length off
  // reported paths, so it must end in a slash.
  if (!parsed.m_root.ends_with('/'))
    parsed.m_root += '/';
  return kOk;
}

// The fast check stops at the first problem, as the launcher's does.
int RunFast(Game::IGameVersion& version, const Arguments& arguments)
{
  std::string path;
  const int32_t code = version.Check(path, arguments.m_markedOnly);
  if (code == Game::CheckOk) {
    std::printf("fast check: intact (%u files)\n", version.GetFileCount());
    return kOk;
  }
  std::string size = "-";
  // For a missing folder the path stays as Check gave it and the size stays "-". For the other
  // codes the root prefix is cut: with root "/opt/game/" (10 characters), "/opt/game/bin/a.dll"
  // becomes "bin/a.dll".
  if (code != Game::FolderMissing) {
    path.erase(0, arguments.m_root.size());
    // Check yields only a path, so its record is searched for again. Folder and record names are
    // joined without a separator, exactly as the path must read to match. The size printed is the
    // recorded one, not the size on disk; without a match it stays "-".
    for (const Strong<Game::GameFolder>& folder : version.GetFolders())
      for (const Strong<Game::Content>& record : folder->m_contents)
        if (folder->m_name + record->m_name == path)
          size = std::to_string(record->m_size);
  }
  std::printf("%s\t%s\t%d\t%s\n", path.c_str(), size.c_str(), code, CheckCodeName(code));
  std::printf("fast check: damaged (stopped at the first problem)\n");
  return kFailed;
}

int RunCheck(std::span<char*> args)
{
  Arguments arguments;
  if (int result = ParseArguments(args, arguments); result != kOk)
    return result;
  // A null result means the version file could not be loaded; this has its own exit code, apart
  // from the damage codes of the two checks.
  Strong<Game::IGameVersion> version =
      Game::LoadGameVersion(Game::GameVersionFormat, arguments.m_root, kVersionFile, 0);
  if (!version)
    return Fail(kNoVersion, "cannot load " + arguments.m_root + kVersionFile);
  return arguments.m_full ? ReportFullCheck(*version, arguments.m_root, arguments.m_markedOnly)
                          : RunFast(*version, arguments);
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(check, "check", "fast|full ROOT [--marked-only]",
               "Checks the installation under ROOT against its version file ROOT/Profiles/game.version with the\n"
               "launcher's own checks. fast: sizes and quick hashes (full hashes where a record asks for them),\n"
               "stopping at the first problem. full: every file with its full hash on all cores, listing every\n"
               "damaged file; progress is shown on a terminal. --marked-only checks only the marked subset.\n"
               "Prints each failed file as: path (relative to ROOT; a folder for code 2), size, code, meaning.\n"
               "Codes: 2 folder missing, 3 missing or unreadable, 4 size or quick hash differs, 5 full hash differs.\n"
               "Exit code 0 when intact, 1 when damaged, 2 when the version file cannot be loaded.",
               KrTool::RunCheck)
