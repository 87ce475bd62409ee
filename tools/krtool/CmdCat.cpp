// krtool cat: writes one member of a zip pack to standard output, read as the launcher reads it.
#include "tools/krtool/Command.h"
#include "vfs/ZipArchive.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace KrTool {
namespace {

// The library's diagnostic lines go to standard output; while a member is read they are sent to standard
// error instead, so that standard output carries the member's bytes only.
class DiagnosticsToStandardError {
public:
  DiagnosticsToStandardError()
  {
    std::fflush(stdout);
    m_output = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~DiagnosticsToStandardError()
  {
    std::fflush(stdout);
    ::dup2(m_output, STDOUT_FILENO);
    ::close(m_output);
  }
  int Output() const { return m_output; }

private:
  int m_output;
};

bool WriteAll(int descriptor, const char* bytes, size_t length)
{
  while (length > 0) {
    const ssize_t count = ::write(descriptor, bytes, length);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    bytes += count;
    length -= size_t(count);
  }
  return true;
}

int RunCat(std::span<char*> args)
{
  if (args.size() != 2)
    return Fail(kUsage, "cat needs PACK NAME (see krtool cat --help)");
  const std::string path = args[0];
  const std::string name = args[1];
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return Fail(kFailed, "cannot open " + path);
  DiagnosticsToStandardError redirect;
  Strong<NVFS::ZipArchive> archive = MakeStrong<NVFS::ZipArchive>(std::filesystem::path(path));
  if (!archive->GetRejection().empty())
    return Fail(kFailed, path + " rejected: " + archive->GetRejection());
  const int index = archive->FindMember(name);
  if (index < 0)
    return Fail(kFailed, "no member named " + name + " in " + path);
  Strong<CDataStream> content = archive->OpenMember(index);
  if (!content)
    return Fail(kFailed, "member " + name + " of " + path + " cannot be read");
  if (!WriteAll(redirect.Output(), content->GetBuffer(), content->GetSize()))
    return Fail(kFailed, "cannot write to standard output");
  return kOk;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(cat, "cat", "PACK NAME",
               "Writes the member NAME (the exact name as krtool ls shows it) of the zip pack PACK to standard\n"
               "output. A rejected pack, a missing member or one that cannot be read (corrupt data) is\n"
               "reported with the reason and exit code 1; diagnostics go to standard error.",
               KrTool::RunCat)
