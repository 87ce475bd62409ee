#pragma once
// CWinFileCreator: creates, deletes and moves files under a root folder and invalidates the names in every
// file system it registered, so that their next lookups compare with the disk again. It registers the
// process-wide file system when it is made; the file systems are held weakly.
//
// Threads: one thread at a time (the file systems it invalidates guard themselves).

#include "vfs/IVFS.h"

#include <string>
#include <vector>

namespace NVFS {

class CWinVFS;

class CWinFileCreator : public IFileCreator {
public:
  explicit CWinFileCreator(std::string root);

  // Invalidation also reaches `vfs` from now on.
  void Register(const Strong<CWinVFS>& vfs);

  Strong<CDataStream> CreateFile(const std::string& name) override;
  Strong<IFileWriter> CreatePackedFile(const std::string& name) override;
  bool DeleteFile(const std::string& name) override;
  // A rename made durable with fsync of the file and of its new folder.
  bool MoveFile(const std::string& from, const std::string& to) override;
  std::string GetFullPath(const std::string& name) override;

private:
  void Invalidate(const std::string& fullPath);

  std::string m_root;
  std::vector<Weak<CWinVFS>> m_systems;
};

}  // namespace NVFS
