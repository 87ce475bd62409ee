#include "vfs/VfsFileStream.h"

namespace NVFS {

Strong<CFileStream> OpenFileStream(IVFS& vfs, const FileName& name)
{
  return MakeStrong<CFileStream>(vfs.OpenFile(name));
}

}  // namespace NVFS
