#include "launcher/repair/RepairFile.h"

#include "io/AtomicFile.h"
#include "io/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace Repair {
namespace fs = std::filesystem;
namespace {

// Copies `source` through a temporary file beside `destination` that replaces it in one rename.
bool CopyOver(const fs::path& source, const fs::path& destination, std::string& why)
{
  IO::UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input) {
    why = std::string("cannot open the repaired file: ") + std::strerror(errno);
    return false;
  }
  IO::AtomicFileWriter output(destination.string());
  if (!output.IsOpen()) {
    why = std::string("cannot create a file beside it: ") + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(input.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      why = std::string("cannot read the repaired file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0)
      break;
    if (!output.Write(std::span<const uint8_t>(buffer.data(), size_t(got)))) {
      why = std::string("cannot write the copy: ") + std::strerror(errno);
      return false;
    }
  }
  if (!output.Commit()) {
    why = std::string("cannot put the copy in place: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// The source's data reaches the disk before its name replaces the destination's: a power cut after the
// rename must not leave an empty file in its place.
void SyncData(const fs::path& path)
{
  IO::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file)
    ::fsync(file.Get());
}

}  // namespace

void ClearReadOnly(const fs::path& path)
{
  std::error_code ignored;
  if (fs::is_regular_file(path, ignored))
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
}

bool ReplaceWith(const fs::path& source, const fs::path& destination, std::string& why)
{
  SyncData(source);
  if (::rename(source.c_str(), destination.c_str()) == 0)
    return true;
  if (errno != EXDEV) {
    why = std::strerror(errno);
    return false;
  }
  return CopyOver(source, destination, why);
}

bool ReplaceWithEmpty(const fs::path& destination, std::string& why)
{
  if (IO::ReplaceFileAtomically(destination.string(), {}))
    return true;
  why = std::strerror(errno);
  return false;
}

void RemoveStaleTemporaries(const std::vector<fs::path>& files)
{
  std::map<fs::path, std::set<std::string>> namesByFolder;
  for (const fs::path& file : files)
    namesByFolder[file.parent_path()].insert(file.filename().string());
  for (const auto& [folder, names] : namesByFolder) {
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
      const std::optional<std::string> target = IO::StaleTemporaryTarget(entry->path().string());
      std::error_code ignored;
      if (target && names.count(fs::path(*target).filename().string()) && entry->is_regular_file(ignored))
        fs::remove(entry->path(), ignored);
    }
  }
}

}  // namespace Repair
