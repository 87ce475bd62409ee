#pragma once
// A plain sequential file writer (the packer's output).
//
// Threads: one thread at a time.

#include "basic/RefCounter.h"
#include "basic/WinHandle.h"

#include <cstdint>
#include <filesystem>

class IWriter : public virtual RefCounter {
public:
  // Writes `length` bytes; `written` receives how many were written. True when all were.
  virtual bool Write(const void* buffer, uint32_t length, uint32_t* written) = 0;
};

class FileWriter : public IWriter {
public:
  // Creates or truncates `path` for writing. Linux has no share modes: the Windows file was opened
  // unshared, here other processes may open it meanwhile.
  explicit FileWriter(const std::filesystem::path& path);

  bool IsOpen() const { return m_file && m_file->IsValid(); }
  // A write to a file that is not open writes 0 bytes.
  bool Write(const void* buffer, uint32_t length, uint32_t* written) override;
  void Close() { m_file.Reset(); }

private:
  Strong<WinHandle> m_file;
};
