#pragma once
// Reads the fields of a game version file: little-endian integers, and strings and blobs stored as a 32-bit
// length followed by the bytes. The first problem is reported with the diagnostic convention and sticks:
// every later read fails, so a parser may check once at the end of a group of reads.
//
// Over a stream in memory the bytes left are known, and a length that runs past them is refused before
// anything is allocated. Over inflated data they are not: a string grows as its bytes actually arrive, so a
// large length field alone allocates next to nothing.
//
// Threads: one reader per thread.

#include "io/Streams.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Game::Detail {

class FieldReader {
public:
  // A reader over a stream that holds all its bytes (the lengths are checked against what is left).
  explicit FieldReader(CDataStream& stream);
  // A reader over data of unknown length.
  explicit FieldReader(IFileReader& reader);

  bool ReadU32(uint32_t& value);
  bool ReadU8(uint8_t& value);
  bool ReadBytes(void* destination, size_t length);
  bool Skip(size_t length);
  // A 32-bit length in [minLength, maxLength], then that many bytes.
  bool ReadString(std::string& text, uint32_t minLength, uint32_t maxLength);

  bool Failed() const { return m_failed; }
  // Reports the format diagnostic and fails the reader (for a field whose value is out of range).
  bool FailFormat();

private:
  bool FailRead();
  std::optional<uint64_t> Remaining() const;

  IFileReader& m_reader;
  CDataStream* m_stream = nullptr;
  bool m_failed = false;
};

}  // namespace Game::Detail
