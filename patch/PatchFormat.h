#pragma once
// The ".patch" file: what changes between two versions of the game tree. One patch file (or several, which
// together make one patch entry) brings an installation of its start version to its target version; the
// target's signed version file travels beside it and is the only authority on what the result must be.
//
// Format version 1 (little-endian integers; strings are a u16 byte count and UTF-8 bytes):
//   header   "KRPATCH\x1a", u32 format version (1), string start version, string target version
//   records  until the end record, each u8 kind then string name (relative to the game root, '/'-separated):
//     kWholeFile   u32 permission bits, u64 new size, u64 payload size, payload: one zstd frame of the new
//                  file
//     kDelta       string base name (the old file the delta refers to: the same name, or the old place of a
//                  moved file), u64 base size, 16 bytes base MD5, u32 permission bits, u64 new size, u64
//                  payload size, payload: one zstd frame of the new file made with the base file as its
//                  prefix dictionary (ZSTD_CCtx_refPrefix, long-distance matching, window covering both)
//     kDelete      (name only) a file of the start version that the target does not have
//     kMakeFolder  (name only) a folder of the target, kept even when empty
//     kRemoveFolder (name only) a folder of the start version that the target does not have
//     kEnd         u32 number of records before it; nothing may follow
// Records come in this order: deletions, folder removals (deepest first), files, new folders.
//
// Threads: a reader or writer belongs to one thread.

#include "crypto/Md5.h"
#include "io/UniqueFd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Patch {

constexpr uint32_t kPatchFormat = 1;
constexpr std::string_view kPatchMagic{"KRPATCH\x1a", 8};
constexpr std::string_view kPatchExtension = ".patch";

// The patch tool's sync number: its exit code for "-version", and the dudeVuvodudID that releases give every
// patch this format carries, so that the launcher chains into one run only patches one tool can apply.
// Raised together with kPatchFormat.
constexpr int kToolSyncNumber = 1;

enum class RecordKind : uint8_t {
  kEnd = 0,
  kWholeFile = 1,
  kDelta = 2,
  kDelete = 3,
  kMakeFolder = 4,
  kRemoveFolder = 5,
};

struct PatchHeader {
  std::string m_fromVersion;
  std::string m_toVersion;
};

// A record without its payload.
struct PatchRecord {
  RecordKind m_kind = RecordKind::kEnd;
  std::string m_name;
  // kDelta only.
  std::string m_baseName;
  uint64_t m_baseSize = 0;
  Crypto::Md5Digest m_baseMd5{};
  // kWholeFile and kDelta.
  uint32_t m_mode = 0644;
  uint64_t m_newSize = 0;
  uint64_t m_payloadSize = 0;
  // kEnd: the number of records before it.
  uint32_t m_recordCount = 0;

  bool HasPayload() const { return m_kind == RecordKind::kWholeFile || m_kind == RecordKind::kDelta; }
};

// Reads a patch file front to back. After Next returned a record with a payload, the payload is read with
// ReadPayload (or skipped by the next call of Next).
class PatchReader {
public:
  // False with `error` set when the file cannot be opened or its header is not of this format.
  bool Open(const std::string& path, std::string& error);
  const PatchHeader& Header() const { return m_header; }
  const std::string& Path() const { return m_path; }

  // The next record; false with `error` set when the file is cut short or malformed. The end record is
  // returned like any other (its count checked); nothing is read after it.
  bool Next(PatchRecord& record, std::string& error);
  // Up to `size` bytes of the current record's payload; 0 at its end; -1 on a read error.
  ptrdiff_t ReadPayload(uint8_t* buffer, size_t size);
  uint64_t PayloadLeft() const { return m_payloadLeft; }
  // For progress: bytes of the file consumed so far, and the file's size.
  uint64_t BytesRead() const { return m_consumed; }
  uint64_t FileSize() const { return m_fileSize; }

private:
  bool ReadExact(void* buffer, size_t size);
  bool ReadString(std::string& text);
  template <typename T>
  bool ReadInteger(T& value);

  std::string m_path;
  IO::UniqueFd m_fd;
  PatchHeader m_header;
  uint64_t m_payloadLeft = 0;
  uint64_t m_consumed = 0;
  uint64_t m_fileSize = 0;
  uint32_t m_recordsRead = 0;
  bool m_ended = false;
  // Buffered reading keeps small records cheap.
  std::vector<uint8_t> m_buffer;
  size_t m_bufferBegin = 0;
  size_t m_bufferEnd = 0;
};

// Writes a patch file front to back: Create, then records, then Finish.
class PatchWriter {
public:
  bool Create(const std::string& path, const PatchHeader& header, std::string& error);
  // A record without payload (kDelete, kMakeFolder, kRemoveFolder).
  bool AddRecord(const PatchRecord& record, std::string& error);
  // A record whose payload the caller writes next through the descriptor with IO::WriteAll, then ends with
  // EndPayload; its m_payloadSize is filled in then.
  bool BeginPayloadRecord(const PatchRecord& record, std::string& error);
  int Descriptor() const { return m_fd.Get(); }
  bool EndPayload(std::string& error);
  // Writes the end record and syncs the file.
  bool Finish(std::string& error);

private:
  bool Append(const std::string& bytes, std::string& error);

  std::string m_path;
  IO::UniqueFd m_fd;
  uint32_t m_records = 0;
  int64_t m_payloadSizeAt = -1;  // file offset of the open record's payload size field
};

}  // namespace Patch
