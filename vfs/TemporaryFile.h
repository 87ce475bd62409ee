#pragma once
// Real files that hold a file's content for as long as the object lives (the result of locking a file).
//
// Threads: one thread at a time.

#include "basic/RefCounter.h"
#include "basic/WinHandle.h"
#include "vfs/IVFS.h"

#include <cstddef>
#include <string>

namespace NVFS {

// A new file in the system's temporary folder, named with the prefix "gam"; deleted with the object.
class TemporaryFile : public ILockedFile {
public:
  // Null when the file cannot be created.
  static Strong<TemporaryFile> Create();
  ~TemporaryFile() override;

  const std::string& GetPath() const override { return m_path; }
  // Appends to the file while it is open; false on a short write.
  bool Write(const void* bytes, size_t length);
  // Ends writing; the file stays until the object goes.
  void Close() { m_file.Reset(); }

private:
  TemporaryFile(std::string path, int descriptor);

  std::string m_path;
  Strong<WinHandle> m_file;
};

// A file that already lies on disk: only carries its path and deletes nothing.
class LockedFile : public ILockedFile {
public:
  explicit LockedFile(std::string path) : m_path(std::move(path)) {}
  const std::string& GetPath() const override { return m_path; }

private:
  std::string m_path;
};

}  // namespace NVFS
