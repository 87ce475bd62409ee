#pragma once
// The checksums of format-5 records: the full MD5 of a file and the quick hash, which compares large files
// by reading only a few kilobytes (for a zip archive, its central directory; otherwise its head and tail).
//
// Any thread: the functions keep no state.

#include "crypto/Md5.h"
#include "io/FileReaders.h"

#include <cstdint>

namespace Game {

// MD5 of the file from offset 0, read in chunks of at most 4 MiB; a failed or short read ends the input and
// the digest covers what was read.
Crypto::Md5Digest FullMd5(const Strong<FileSource>& file);

struct QuickHash {
  Crypto::Md5Digest m_digest{};
  // The digest is the full MD5 of the file (small files), so it may stand for FullMd5.
  bool m_isFullMd5 = false;
};

// The quick hash of a file of `size` bytes. Zip-aware mode: files under 22 bytes are hashed whole; a file
// ending with a zip end record is hashed over its central directory (whole when at most 4096 bytes, else the
// local-header offsets of its entries and its last 4096 bytes); other files take the head-and-tail hash:
// whole up to 32768 bytes, else the first and the last 16384 bytes. A central directory that cannot be read
// gives 16 zero bytes.
QuickHash ComputeQuickHash(const Strong<FileSource>& file, uint64_t size, bool zipAware);

}  // namespace Game
