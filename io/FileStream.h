#pragma once
// CFileStream: a data stream that owns an inner stream (a mapped file, or whatever a virtual file system
// opened) and works on the inner stream's buffer directly. Its fields mirror the inner stream's: they are
// copied in after opening, and copied out and back around every resize and flush, so the inner stream does
// the growing, mapping and trimming.
//
// Threads: one thread at a time, like every stream.

#include "io/Streams.h"

#include <filesystem>

class CFileStream : public CDataStream {
public:
  // Write mode creates the missing folders of `path` and opens the file read-write with its size set to 0,
  // so that what is written replaces the old content (the file is trimmed to it on release). Read mode
  // maps the file read-only. The stream is failed when the file cannot be read (or, for writing, written).
  CFileStream(const std::filesystem::path& path, bool write);
  // Adopts a stream that is already open (for instance one a virtual file system opened); a null or
  // unreadable stream leaves this one failed.
  explicit CFileStream(Strong<CDataStream> inner);
  ~CFileStream() override;

  void ResizeBuffer(size_t keep, size_t capacity) override;
  void Flush() override;

private:
  void Adopt(bool write);

  Strong<CDataStream> m_inner;
};
