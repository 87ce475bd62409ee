#include "vfs/FileCreator.h"

#include "basic/WinHandle.h"
#include "io/FileReaders.h"
#include "io/FileWriter.h"
#include "vfs/Stream.h"
#include "vfs/VfsNames.h"
#include "vfs/WinVFS.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace NVFS {
namespace {

void CreateFolders(const std::string& path)
{
  std::error_code ignored;  // a folder that cannot be made shows as a file that cannot be opened
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty())
    std::filesystem::create_directories(parent, ignored);
}

bool SyncPath(const std::string& path, int flags)
{
  WinHandle file(::open(path.c_str(), flags | O_CLOEXEC));
  return file.IsValid() && ::fsync(file.Get()) == 0;
}

}  // namespace

CWinFileCreator::CWinFileCreator(std::string root) : m_root(std::move(root))
{
  Strong<IVFS> current = GetCurrentVFS();
  if (CWinVFS* vfs = dynamic_cast<CWinVFS*>(current.Get()))
    m_systems.emplace_back(vfs);
}

void CWinFileCreator::Register(const Strong<CWinVFS>& vfs)
{
  if (vfs)
    m_systems.emplace_back(vfs);
}

std::string CWinFileCreator::GetFullPath(const std::string& name)
{
  const RelativeName relative = MakeRelativePath(m_root, name);
  return relative.relative ? m_root + relative.name : name;
}

void CWinFileCreator::Invalidate(const std::string& fullPath)
{
  for (const Weak<CWinVFS>& system : m_systems)
    if (Strong<CWinVFS> vfs = system.Lock())
      vfs->InvalidateFile(fullPath);
}

Strong<CDataStream> CWinFileCreator::CreateFile(const std::string& name)
{
  const std::string path = GetFullPath(name);
  CreateFolders(path);
  Strong<CMemoryMappedFile> file = MakeStrong<CMemoryMappedFile>(path, true);
  if (!file->CanRead() || !file->HasWriteAccess())
    return {};
  file->Seek(int64_t(file->GetSize()));
  Invalidate(path);
  return file;
}

Strong<IFileWriter> CWinFileCreator::CreatePackedFile(const std::string& name)
{
  const std::string path = GetFullPath(name);
  CreateFolders(path);
  Strong<FileWriter> writer = MakeStrong<FileWriter>(path);
  if (!writer->IsOpen())
    return {};
  Invalidate(path);
  return MakeStrong<ZipPacker>(writer, ZipPacker::Format::kZlib);
}

bool CWinFileCreator::DeleteFile(const std::string& name)
{
  const std::string path = GetFullPath(name);
  const bool deleted = ::unlink(path.c_str()) == 0;
  Invalidate(path);
  return deleted;
}

bool CWinFileCreator::MoveFile(const std::string& from, const std::string& to)
{
  const std::string source = GetFullPath(from);
  const std::string target = GetFullPath(to);
  bool moved = std::rename(source.c_str(), target.c_str()) == 0;
  if (moved) {
    const std::string folder = std::filesystem::path(target).parent_path().string();
    moved = SyncPath(target, O_RDONLY) && SyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
  }
  Invalidate(source);
  Invalidate(target);
  return moved;
}

}  // namespace NVFS
