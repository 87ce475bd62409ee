// krtool ls: lists the members of a zip pack as the launcher's ZipArchive reads them.
#include "tools/krtool/Command.h"
#include "vfs/ZipArchive.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace KrTool {
namespace {

// Opens a pack through the archive class and prints one row per member in index order. A wrong
// argument count, a path that is no regular file and a pack with a rejection text each end the run
// before the first row. Method 0 prints as stored and other numbers as deflated.
const char* MethodName(uint16_t method)
{
  return method == 0 ? "stored" : "deflated";
}

int RunLs(std::span<char*> args)
{
  if (args.size() != 1)
    return Fail(kUsage, "ls needs PACK (see krtool ls --help)");
  const std::string path = args[0];
  std::error_code error;
  // With the error_code overload a failed lookup counts as no regular file instead of throwing.
  if (!std::filesystem::is_regular_file(path, error))
    return Fail(kFailed, "cannot open " + path);
  Strong<NVFS::ZipArchive> archive = MakeStrong<NVFS::ZipArchive>(std::filesystem::path(path));
  if (!archive->GetRejection().empty())
    return Fail(kFailed, path + " rejected: " + archive->GetRejection());
  for (int index = 0; index < archive->GetMemberCount(); ++index) {
    const NVFS::ZipMember member = archive->GetMember(index);
    // The stamp packs the date in its high half and the time in its low half, with seconds in
    // steps of two. For example 0x582163c5 splits into 0x5821, which is 2024-01-01, and 0x63c5,
    // which is 12:30:10.
    const uint32_t date = member.timeStamp >> 16;
    const uint32_t time = member.timeStamp & 0xffff;
    std::printf("%-8s %10u %10u  %04u-%02u-%02u %02u:%02u:%02u  %.*s\n", MethodName(member.method),
                member.compressedSize, member.uncompressedSize, 1980 + (date >> 9), (date >> 5) & 15, date & 31,
                time >> 11, (time >> 5) & 63, (time & 31) * 2, int(member.name.size()), member.name.data());
  }
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(ls, "ls", "PACK",
               "Lists the members of the zip pack PACK in directory order, one per line: method (stored or\n"
               "deflated), compressed size, size, modification time (local) and name. A pack the launcher\n"
               "would reject is reported with the reason and exit code 1.",
               KrTool::RunLs)
