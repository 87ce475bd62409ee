#pragma once
// The zip records this system reads and writes: the end of central directory record, central directory
// records and local file headers, with their field offsets. Every integer is little-endian.
//
// Pure functions: any thread.

#include <cstddef>
#include <cstdint>

namespace NVFS::Zip {

inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr size_t kEndSize = 22;
inline constexpr size_t kEndDirectorySize = 12;    // uint32
inline constexpr size_t kEndDirectoryOffset = 16;  // uint32
inline constexpr size_t kEndRecordsOnDisk = 8;     // uint16 (written, not read)
inline constexpr size_t kEndRecordsTotal = 10;     // uint16 (written, not read)

inline constexpr uint32_t kDirectorySignature = 0x02014b50;
inline constexpr size_t kDirectorySize = 46;
inline constexpr size_t kDirectoryMadeBy = 4;           // uint16 (written, not read)
inline constexpr size_t kDirectoryNeeded = 6;           // uint16 (written, not read)
inline constexpr size_t kDirectoryFlags = 8;            // uint16 (written, not read)
inline constexpr size_t kDirectoryMethod = 10;          // uint16
inline constexpr size_t kDirectoryTimeStamp = 12;       // uint32: DOS time (low half), DOS date (high half)
inline constexpr size_t kDirectoryCrc = 16;             // uint32 (written, not read)
inline constexpr size_t kDirectoryCompressed = 20;      // uint32
inline constexpr size_t kDirectoryUncompressed = 24;    // uint32
inline constexpr size_t kDirectoryNameLength = 28;      // uint16
inline constexpr size_t kDirectoryExtraLength = 30;     // uint16
inline constexpr size_t kDirectoryCommentLength = 32;   // uint16
inline constexpr size_t kDirectoryAttributes = 38;      // uint32, 0x10 = folder
inline constexpr size_t kDirectoryLocalOffset = 42;     // uint32

inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr size_t kLocalSize = 30;
inline constexpr size_t kLocalNeeded = 4;          // uint16 (written, not read)
inline constexpr size_t kLocalFlags = 6;           // uint16, bit 3 = sizes follow the data
inline constexpr size_t kLocalMethod = 8;          // uint16
inline constexpr size_t kLocalTimeStamp = 10;      // uint32 (written, not read)
inline constexpr size_t kLocalCrc = 14;            // uint32 (written, not read)
inline constexpr size_t kLocalCompressed = 18;     // uint32
inline constexpr size_t kLocalUncompressed = 22;   // uint32
inline constexpr size_t kLocalNameLength = 26;     // uint16
inline constexpr size_t kLocalExtraLength = 28;    // uint16

inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint32_t kAttributeFolder = 0x10;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

inline uint16_t Read16(const void* at)
{
  const unsigned char* p = static_cast<const unsigned char*>(at);
  return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t Read32(const void* at)
{
  const unsigned char* p = static_cast<const unsigned char*>(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Write16(void* at, uint16_t value)
{
  unsigned char* p = static_cast<unsigned char*>(at);
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}

inline void Write32(void* at, uint32_t value)
{
  unsigned char* p = static_cast<unsigned char*>(at);
  for (int i = 0; i < 4; ++i)
    p[i] = uint8_t(value >> (8 * i));
}

}  // namespace NVFS::Zip
