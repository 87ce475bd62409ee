#include "vfs/IVFS.h"

#include "vfs/ZipArchive.h"

#include <mutex>

namespace NVFS {
namespace {

std::mutex s_currentLock;
Strong<IVFS> s_current;

}  // namespace

FileName::FileName(Strong<ZipArchive> pack, int index, std::string text)
  : name(std::move(text)), archive(std::move(pack)), member(index)
{
}

Strong<IVFS> GetCurrentVFS()
{
  std::lock_guard lock(s_currentLock);
  return s_current;
}

void SetCurrentVFS(Strong<IVFS> vfs)
{
  std::lock_guard lock(s_currentLock);
  s_current = std::move(vfs);
}

}  // namespace NVFS
