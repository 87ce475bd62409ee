// krtool pack: writes a zip pack of a folder's files that the launcher's ZipArchive and unzip tools read.
#include "tools/krtool/Command.h"
#include "vfs/ZipWriter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace KrTool {
namespace {

// Sorts the arguments into one option and two paths, then leaves the folder walk and the writing
// to NVFS::PackFolder. Wrong arguments end as a usage error before that call, and a failed call
// ends with the error text it filled in.
int RunPack(std::span<char*> args)
{
  std::vector<std::string> positional;
  NVFS::PackMethod method = NVFS::PackMethod::kDeflate;
  for (char* arg : args) {
    // The option may stand before, between or after the paths. An argument with a single dash,
    // such as -x, counts as a path.
    if (!std::strcmp(arg, "--store"))
      method = NVFS::PackMethod::kStore;
    else if (arg[0] == '-' && arg[1] == '-')
      return Fail(kUsage, std::string("unknown option ") + arg);
    else
      positional.emplace_back(arg);
  }
  if (positional.size() != 2)
    return Fail(kUsage, "pack needs DIR PACK (see krtool pack --help)");
  std::string error;
  // Filled in by PackFolder and printed only after it has succeeded.
  size_t members = 0;
  if (!NVFS::PackFolder(positional[0], positional[1], method, &error, &members))
    return Fail(kFailed, error);
  std::printf("packed %zu files from %s into %s (%s)\n", members, positional[0].c_str(), positional[1].c_str(),
              method == NVFS::PackMethod::kStore ? "stored" : "deflated");
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(pack, "pack", "DIR PACK [--store]",
               "Writes PACK, a zip pack of every file below DIR named by its path relative to DIR (with '/'),\n"
               "in name order, keeping each file's modification time. Members are deflated, except those that\n"
               "deflate does not make smaller; --store stores every member. The pack has no archive comment and\n"
               "no zip64 records, so it must stay below 4 GiB and 65535 files.",
               KrTool::RunPack)
