// krtool patch make: the patch folder from one game tree to the next (PatchPublishing.h).
#include "tools/krtool/Command.h"
#include "tools/krtool/PatchPublishing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace KrTool {
namespace {

// Turns the command line into one PatchFolderRequest, loads the signing key and lets
// MakePatchFolder do the work. Wrong arguments or an unreadable key are usage errors and end the
// run before anything is made. A failure in the making itself gives kFailed, and on success the
// summary supplies the counts of the closing line.
int RunPatchMake(std::span<char*> args)
{
  std::vector<std::string> positional;
  PatchFolderRequest request;
  std::string keyPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string option = args[i];
    // This list must name each option whose branch below reads args[++i], because those branches
    // do not test the range themselves. A new option with a value has to be added in both places.
    const bool takesValue =
        option == "--from" || option == "--to" || option == "--key" || option == "--name" || option == "--tool" ||
        option == "--level";
    // With eight arguments and --to as the last, i is 7 and i + 1 equals 8, so the run ends here
    // instead of reading past the span.
    if (takesValue && i + 1 == args.size())
      return Fail(kUsage, option + " needs a value");
    // The following argument is taken as the value whatever it looks like, and a repeated option
    // keeps its last value.
    if (option == "--from")
      request.m_from = args[++i];
    else if (option == "--to")
      request.m_to = args[++i];
    else if (option == "--key")
      keyPath = args[++i];
    else if (option == "--name")
      request.m_prefix = args[++i];
    else if (option == "--tool")
      request.m_tool = args[++i];
    else if (option == "--level")
      request.m_options.m_level = std::atoi(args[++i]);
    else if (option.starts_with("--"))
      return Fail(kUsage, "unknown option " + option);
    else
      positional.push_back(option);
  }
  // An empty value, such as --from "", counts as a missing option.
  if (positional.size() != 3 || request.m_from.empty() || request.m_to.empty() || keyPath.empty())
    return Fail(kUsage, "patch make needs OLD_ROOT NEW_ROOT OUT_DIR --from V1 --to V2 --key KEY.der "
                        "(see krtool patch make --help)");
  request.m_oldRoot = positional[0];
  request.m_newRoot = positional[1];
  request.m_outDir = positional[2];

  Strong<Crypto::IRsaSign> key;
  std::string error;
  if (!ReadSigningKey(keyPath, key, error))
    return Fail(kUsage, error);
  // Only a warning: the folder is still made and signed with the given key.
  if (!IsGameVersionKey(*key))
    std::fprintf(stderr, "krtool: warning: %s is not the game version key of this build; its tool will refuse "
                         "the patch\n", keyPath.c_str());
  // The local key stays in scope until the function returns, so the pointer is valid throughout
  // MakePatchFolder.
  request.m_key = key.Get();
  Patch::MakeSummary summary;
  if (!MakePatchFolder(request, summary, error))
    return Fail(kFailed, error);
  // The file name is built from the request, so it shows the default prefix when --name was not
  // given.
  std::printf("made %s/%s: %u deltas, %u whole files, %u deletions, %u folders, %llu bytes\n",
              request.m_outDir.c_str(), PatchFileName(request.m_prefix, request.m_from, request.m_to).c_str(),
              summary.m_deltas, summary.m_wholeFiles, summary.m_deletions, summary.m_folders,
              static_cast<unsigned long long>(summary.m_patchSize));
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(patch_make, "patch make",
               "OLD_ROOT NEW_ROOT OUT_DIR --from V1 --to V2 --key KEY.der [--name PREFIX] [--tool PATH] [--level N]",
               "Writes to OUT_DIR the patch folder that brings an installation of version V1 (the tree OLD_ROOT)\n"
               "to version V2 (the tree NEW_ROOT):\n"
               "  PREFIX_V1_V2_0.patch  every changed file as a zstd delta against its old self (or against\n"
               "                        the old copy of a moved file), new files compressed, deletions, folders\n"
               "  game.version          NEW_ROOT's version file naming V2, signed with KEY.der\n"
               "  DudeVuvodud.exe       the patch tool (--tool PATH, default: the one of this build)\n"
               "  DudeVuvodud.exe.sig   the tool's signature under KEY.der, checked by the launcher\n"
               "PREFIX (default KR_Patch) is two pieces joined by '_'; versions may not hold '_'. For the\n"
               "launcher's manual chain search, name folders PREFIX_V1_V2_.patch side by side. --level is the\n"
               "zstd level (default 19). Profiles/game.version of either tree is not compared.",
               KrTool::RunPatchMake)
