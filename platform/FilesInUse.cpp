#include "platform/FilesInUse.h"

#include "platform/LoadedModules.h"
#include "platform/ProcessScan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace Platform {
namespace {

struct FileId {
  dev_t m_device = 0;
  ino_t m_inode = 0;
  bool m_exists = false;
};

FileId IdOf(const std::string& path)
{
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return {};
  return {status.st_dev, status.st_ino, true};
}

// Marks the uses found for the file `device`/`inode`, keeping the first use found for each file.
class UseTable {
public:
  explicit UseTable(const std::vector<std::filesystem::path>& files) : m_uses(files.size(), FileUse::None)
  {
    for (const std::filesystem::path& file : files)
      m_ids.push_back(IdOf(file.string()));
  }

  void Mark(dev_t device, uint64_t inode, FileUse use)
  {
    for (size_t i = 0; i < m_ids.size(); ++i)
      if (m_ids[i].m_exists && m_ids[i].m_device == device && m_ids[i].m_inode == inode && m_uses[i] == FileUse::None)
        m_uses[i] = use;
  }
  bool Any() const
  {
    for (const FileId& id : m_ids)
      if (id.m_exists)
        return true;
    return false;
  }
  std::vector<FileUse> Take() { return std::move(m_uses); }

private:
  std::vector<FileId> m_ids;
  std::vector<FileUse> m_uses;
};

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiting lock has "->" after the number.
// The pid is -1 for open-file-description locks, whose owner the kernel does not name.
void MarkLocks(UseTable& table, pid_t self)
{
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    fields >> number >> kind;
    if (kind == "->")
      fields >> kind;
    fields >> mode >> access >> pid >> file;
    if (pid == self)
      continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
      continue;
    table.Mark(makedev(major, minor), inode, FileUse::Locked);
  }
}

// Whether descriptor `fd` of `pid` is open for writing: the "flags:" line of its fdinfo, in octal.
bool IsOpenForWriting(const std::string& processFolder, const std::string& fd)
{
  std::ifstream info(processFolder + "/fdinfo/" + fd);
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("flags:", 0) != 0)
      continue;
    unsigned long flags = std::strtoul(line.c_str() + 6, nullptr, 8);
    return (flags & O_ACCMODE) != O_RDONLY;
  }
  return false;
}

void MarkOpenFiles(UseTable& table, const ScannedProcess& process)
{
  const std::string processFolder = process.ProcFolder();
  std::error_code error;
  for (std::filesystem::directory_iterator fds(processFolder + "/fd", error), end; !error && fds != end;
       fds.increment(error)) {
    const std::string fd = fds->path().filename().string();
    // stat follows the descriptor's link to the open file itself, even one renamed or deleted since.
    FileId id = IdOf(fds->path().string());
    if (!id.m_exists || !IsOpenForWriting(processFolder, fd))
      continue;
    table.Mark(id.m_device, id.m_inode, FileUse::OpenForWriting);
  }
}

void MarkCode(UseTable& table, const ScannedProcess& process)
{
  for (const CodeMapping& mapping : CodeMappingsOf(process.Pid()))
    table.Mark(makedev(mapping.m_deviceMajor, mapping.m_deviceMinor), mapping.m_inode, FileUse::MappedAsCode);
}

}  // namespace

std::vector<FileUse> FindFileUses(const std::vector<std::filesystem::path>& files)
{
  UseTable table(files);
  if (!table.Any())
    return table.Take();
  const pid_t self = ::getpid();
  MarkLocks(table, self);
  for (const ScannedProcess& process : ProcessScan()) {
    if (process.Pid() == self)
      continue;
    MarkOpenFiles(table, process);
    MarkCode(table, process);
  }
  return table.Take();
}

std::vector<std::filesystem::path> FilesInUse(const std::vector<std::filesystem::path>& files)
{
  std::vector<FileUse> uses = FindFileUses(files);
  std::vector<std::filesystem::path> inUse;
  for (size_t i = 0; i < files.size(); ++i)
    if (uses[i] != FileUse::None)
      inUse.push_back(files[i]);
  return inUse;
}

}  // namespace Platform
