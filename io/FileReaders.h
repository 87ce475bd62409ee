#pragma once
// Streams over memory-mapped files and over fragments of them.
//
// A FileSource is what mapped files, fragments and the zip readers share: an open file or a memory block.
// Where the Windows design keeps a file-mapping object beside the file, the Linux source keeps whether its
// whole file is currently mmapped by its CMemoryMappedFile: while it is, fragments map their own views of
// the file; otherwise they read a private copy.
//
// Files are opened without share modes: Linux has no equivalent of CreateFile's sharing, so other
// processes may open, write or truncate a mapped file meanwhile.
//
// Threads: a stream is used by one thread at a time. A FileSource may be read (ReadAt, fragments, zip
// readers) from several threads at once, since it reads with positional reads and maps fresh views.

#include "basic/RefCounter.h"
#include "basic/WinHandle.h"
#include "io/Streams.h"

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <filesystem>

class FileSource : public RefCounter {
public:
  // Opens `path` for reading, or for reading and writing (created when missing); null when it cannot be
  // opened.
  static Strong<FileSource> OpenFile(const std::filesystem::path& path, bool write);
  // A source over memory the caller keeps alive and unchanged while any stream uses the source.
  static Strong<FileSource> FromMemory(const void* begin, size_t length);

  bool IsMemoryBlock() const { return m_isBlock; }
  const char* BlockBegin() const { return m_blockBegin; }
  int Descriptor() const { return m_file ? m_file->Get() : -1; }
  bool IsWritable() const { return m_writable; }
  // The memory block's size, or the file's current size.
  uint64_t Size() const;
  // The memory block's size, or the file's size when it was opened: for a reader that takes the file as it
  // found it, without asking the system again (a check of many small files is bound by system calls).
  uint64_t SizeWhenOpened() const { return m_isBlock ? m_blockSize : m_sizeWhenOpened; }
  // Resizes the file; false for a memory block or on failure.
  bool Resize(uint64_t size);
  // Grows the file to `size` with its blocks allocated, so that a full disk fails here and not later as a
  // fault while writing a mapped page; false for a memory block or on failure.
  bool Extend(uint64_t size);
  // Copies up to `length` bytes from `offset`; returns the number copied (short at the end or on error).
  size_t ReadAt(uint64_t offset, void* destination, size_t length) const;

  // The stand-in for the file-mapping object: set while the whole file is mapped.
  bool HasMapping() const { return m_mapped; }
  void SetMapped(bool mapped) { m_mapped = mapped; }

private:
  FileSource() = default;

  Strong<WinHandle> m_file;
  bool m_isBlock = false;
  const char* m_blockBegin = nullptr;
  size_t m_blockSize = 0;
  uint64_t m_sizeWhenOpened = 0;
  bool m_writable = false;
  std::atomic<bool> m_mapped = false;
};

// A whole file (or memory block) as a stream. Read mode maps the file read-only (flags: read); write mode
// opens or creates it, sets its access and modification times to now and maps it shared and writable
// (flags: read + write), growing the file when the stream grows. Without a file the stream is empty and
// failed. Releasing it trims the file to the data size when the data size differs from the view size.
class CMemoryMappedFile : public CMappedStream {
public:
  CMemoryMappedFile(const char* path, bool write);
  CMemoryMappedFile(const wchar_t* path, bool write);
  CMemoryMappedFile(const std::filesystem::path& path, bool write);
  // A read-only stream over a memory block kept alive by the caller.
  CMemoryMappedFile(const void* begin, size_t length);
  ~CMemoryMappedFile() override;

  const Strong<FileSource>& Source() const { return m_source; }

  uint64_t FileSize() const override;
  // Requires write access; nothing for a memory block; refused while the file is mapped.
  bool SetFileSize(uint64_t size) override;

protected:
  char* MapView(size_t size) override;
  bool UnmapView(char* address) override;
  bool FlushView(char* address) override;

private:
  void Open(const std::filesystem::path& path, bool write);
  void MapWhole(bool write);

  Strong<FileSource> m_source;
};

// The read-only byte range [offset, offset + length) of a file source as a stream. While the source's file
// is mapped the fragment maps a view of that range (at a page-aligned offset); otherwise it reads a copy.
class CMemoryMappedFileFragment : public CMappedStream {
public:
  CMemoryMappedFileFragment(Strong<FileSource> source, uint64_t offset, size_t length);
  ~CMemoryMappedFileFragment() override;

  uint64_t FileSize() const override { return m_length; }
  // A fragment has no write access.
  bool SetFileSize(uint64_t size) override;

protected:
  char* MapView(size_t size) override;
  bool UnmapView(char* address) override;
  bool FlushView(char* address) override;

private:
  char* MapRange(size_t size);
  char* CopyRange(size_t size);

  Strong<FileSource> m_source;
  uint64_t m_offset;
  size_t m_length;
  // How the current view was made: mapped at m_viewBase for m_viewLength bytes, or a heap copy.
  bool m_viewIsCopy = false;
  char* m_viewBase = nullptr;
  size_t m_viewLength = 0;
};
