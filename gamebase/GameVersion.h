#pragma once
// The game version file in memory: the installed version and every folder and file of the installation
// with its size and checksums, as the publisher signed it. Two formats exist (4 and 5); the build uses
// GameVersionFormat, and every loader and checker of the program is chosen by it.
//
// Paths are plain concatenations: the root ends with a separator, every non-empty folder name ends with one,
// and a file's path is root + folder name + file name.
//
// Threads: loading runs on any thread. A loaded object is read by one thread at a time, except that the
// full check's workers each change the flags of their own records while they check.

#include "basic/RefCounter.h"
#include "crypto/Md5.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

// The format this build reads and checks.
constexpr int32_t GameVersionFormat = 5;

// The read buffer the system asks a checker for (format 4 reads its CRC-32 through it).
constexpr uint32_t kCheckerBufferSize = 67108864;

// Results of CheckFile and Check.
enum CheckResult : int32_t {
  CheckOk = 0,
  FolderMissing = 2,   // only Check returns it
  FileUnreadable = 3,  // the file cannot be opened
  SizeMismatch = 4,    // the size differs (format 5: or the quick hash)
  HashMismatch = 5,    // the full checksum differs, or the record is not of the checker's format
};

// One file record.
class Content : public RefCounter {
public:
  enum Flag : uint8_t {
    kFullHash = 1,  // CheckFile verifies the full checksum
    kMarked = 2,    // the record belongs to the subset a marked-only check visits (format 5)
  };

  std::string m_name;  // relative to its folder
  uint32_t m_size = 0;
  uint8_t m_flags = kFullHash | kMarked;
};

class Content4 : public Content {
public:
  uint32_t m_crc = 0;  // zlib CRC-32 of the whole file
};

class Content5 : public Content {
public:
  Crypto::Md5Digest m_fullHash{};   // MD5 of the whole file
  Crypto::Md5Digest m_quickHash{};  // see QuickHash.h
};

class GameFolder : public RefCounter {
public:
  std::string m_name;  // relative to the root; ends with a separator unless empty
  std::vector<Strong<Content>> m_contents;  // in file order
};

class IGameVersion : public RefCounter {
public:
  // The installed version (UTF-8).
  virtual const std::string& GetVersion() const = 0;
  virtual const std::vector<Strong<GameFolder>>& GetFolders() const = 0;
  // The records kept while loading (after the mask filter).
  virtual uint32_t GetFileCount() const = 0;
  // The loader keeps a record only when (its flags as a signed byte widened to 32 bits) AND mask == mask;
  // 0 keeps every record.
  virtual void SetMask(uint32_t mask) = 0;
  // Checks the folders and files and reports the first problem in file order. On a failure `path` gets the
  // relative folder name (FolderMissing) or root + folder name + file name. With `markedOnly`, format 5
  // skips records without kMarked; format 4 ignores it. The files are checked on all cores (oneTBB); the
  // caller's thread takes part and is blocked until the result is known.
  virtual int32_t Check(std::string& path, bool markedOnly) = 0;
};

// Loads root + relativePath in `format` with `mask`; null when the format is neither 4 nor 5, the file
// cannot be opened, or parsing or verification fails (diagnostics name the reason).
Strong<IGameVersion> LoadGameVersion(int32_t format, const std::string& root, const std::string& relativePath,
                                     uint32_t mask);

}  // namespace Game
