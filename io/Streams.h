#pragma once
// The stream family through which all file and buffer input and output goes.
//
// CDataStream is a buffer [start, capacity) holding `size` valid bytes and a position; reading past the
// size delivers what is there, zero-fills the rest and marks the stream failed; writing past the capacity
// grows the buffer (geometrically, at most 1 MiB per step, in 4 KiB multiples) through ResizeBuffer, which
// each concrete stream defines: heap memory (CMemoryStream), a mapped view of a file (CMappedStream).
//
// Threads: streams are not thread-safe; one thread at a time uses a stream.

#include "basic/RefCounter.h"

#include <cstddef>
#include <cstdint>

class IFileReader : public virtual RefCounter {
public:
  // True when the stream may be read and has not failed.
  virtual bool CanRead() const = 0;
  // Copies up to `length` bytes to `destination`; returns the number of bytes delivered.
  virtual size_t Read(void* destination, size_t length) = 0;
};

class IFileWriter : public virtual RefCounter {
public:
  virtual bool Write(const void* source, size_t length) = 0;
};

// A reader over a range that knows its size and can be positioned.
class IRawFileReader : public IFileReader {
public:
  virtual void Seek(uint64_t position) = 0;
  virtual uint64_t Size() const = 0;
};

class CFileStream;

class CDataStream : public IFileWriter, public IFileReader {
public:
  enum Flag : uint32_t {
    kFailed = 1,       // a failed allocation, mapping or read past the end; a stream not opened yet
    kReadAccess = 2,
    kWriteAccess = 4,
  };

  CDataStream() = default;
  CDataStream(const CDataStream&) = delete;
  CDataStream& operator=(const CDataStream&) = delete;

  // IFileReader
  bool CanRead() const override { return (m_flags & (kReadAccess | kFailed)) == kReadAccess; }
  size_t Read(void* destination, size_t length) override;

  // IFileWriter: copies at the position, moving the size along and growing the buffer when needed.
  bool Write(const void* source, size_t length) override;

  // Reallocates (or remaps) the buffer to `capacity` bytes keeping the first `keep` bytes; the size and
  // position keep their offsets. On failure the buffer is gone and the stream is failed.
  virtual void ResizeBuffer(size_t keep, size_t capacity) = 0;
  // Pushes written data to its backing store; nothing for memory.
  virtual void Flush() {}

  size_t GetPosition() const { return m_position; }
  // Moves the position; the size follows when passed, and the buffer grows when passed. A negative
  // position is reported and ignored.
  void Seek(int64_t position);
  size_t GetSize() const { return m_size; }
  // Requires write access: grows to `size` if needed, makes it the size and keeps the position inside.
  void SetSize(size_t size);
  // Makes sure the capacity holds at least `capacity` bytes (the size and position stay).
  void Reserve(size_t capacity);
  size_t GetCapacity() const { return m_capacity; }
  // The buffer start; null when the stream has failed (and for an empty stream that has no buffer).
  char* GetBuffer() const { return IsFailed() ? nullptr : m_buffer; }

  uint32_t GetFlags() const { return m_flags; }
  bool IsFailed() const { return (m_flags & kFailed) != 0; }
  bool HasReadAccess() const { return (m_flags & kReadAccess) != 0; }
  bool HasWriteAccess() const { return (m_flags & kWriteAccess) != 0; }

protected:
  // Called with the position already past the capacity; `oldSize` is the size before the operation.
  bool Grow(size_t oldSize);
  // Drops the buffer: every field null/zero and the stream failed.
  void Fail();

  // The five fields a CFileStream mirrors between itself and its inner stream.
  char* m_buffer = nullptr;
  size_t m_capacity = 0;  // usable bytes at m_buffer
  size_t m_size = 0;      // valid bytes, <= m_capacity except while growing
  size_t m_position = 0;  // <= m_size except while growing
  uint32_t m_flags = kFailed;  // a stream is failed until it is opened

private:
  friend class CFileStream;
  static void CopyFields(CDataStream& to, const CDataStream& from);
};

// A stream over heap memory, readable and writable.
class CMemoryStream : public CDataStream {
public:
  CMemoryStream();
  // A zero-filled buffer of exactly `length` bytes: position 0, size `length`.
  explicit CMemoryStream(size_t length);
  ~CMemoryStream() override;

  void ResizeBuffer(size_t keep, size_t capacity) override;
};

// A stream whose buffer is a mapped view of a file (or of a memory block). Closing the view trims the
// file to the data size when the two differ, so a written file ends exactly at its last written byte.
class CMappedStream : public CDataStream {
public:
  // Closes the view (trimming the file) and maps a view of `capacity` bytes.
  void ResizeBuffer(size_t keep, size_t capacity) override;
  void Flush() override;

  virtual uint64_t FileSize() const = 0;
  virtual bool SetFileSize(uint64_t size) = 0;

protected:
  // A view of `size` (> 0) bytes; null on failure.
  virtual char* MapView(size_t size) = 0;
  virtual bool UnmapView(char* address) = 0;
  virtual bool FlushView(char* address) = 0;

  // Maps a view of `viewSize` bytes holding `size` valid bytes with the position at `position`. A view of
  // zero bytes maps nothing (mmap cannot map an empty file): the stream is empty, not failed.
  bool SetupView(size_t viewSize, size_t position, size_t size);
  // Unmaps the view and, when the data size differs from the view size, sets the file size to it.
  void CloseView();
};
