#pragma once
// Fixtures for the vfs tests: zip packs crafted byte by byte (so that tests can make the records the
// writer never makes), DOS time stamps and file times.

#include "tests/io/TempFolder.h"
#include "vfs/ZipFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

namespace VfsTest {

// A DOS time stamp (local time).
constexpr uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour = 12, unsigned minute = 0)
{
  return ((year - 1980) << 9 | month << 5 | day) << 16 | (hour << 11 | minute << 5);
}

// Sets a file's modification time to the local time the DOS stamp names.
inline void SetModified(const std::filesystem::path& path, uint32_t dos)
{
  std::tm local{};
  local.tm_year = int((dos >> 25) + 80);
  local.tm_mon = int((dos >> 21) & 15) - 1;
  local.tm_mday = int((dos >> 16) & 31);
  local.tm_hour = int((dos >> 11) & 31);
  local.tm_min = int((dos >> 5) & 63);
  local.tm_sec = int((dos & 31) * 2);
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline std::string RawDeflate(std::string_view bytes)
{
  z_stream zlib{};
  deflateInit2(&zlib, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zlib, uLong(bytes.size())), '\0');
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zlib.avail_in = uInt(bytes.size());
  zlib.next_out = reinterpret_cast<Bytef*>(out.data());
  zlib.avail_out = uInt(out.size());
  deflate(&zlib, Z_FINISH);
  out.resize(zlib.total_out);
  deflateEnd(&zlib);
  return out;
}

inline std::string ZlibCompress(std::string_view bytes)
{
  uLongf length = compressBound(uLong(bytes.size()));
  std::string out(length, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()));
  out.resize(length);
  return out;
}

struct Member {
  std::string name;
  std::string content;
  uint16_t method = NVFS::Zip::kMethodStored;  // 8 deflates the content; any other value keeps it as it is
  uint32_t timeStamp = Dos(2001, 2, 3);
  uint32_t attributes = 0;
  bool dataDescriptor = false;  // sizes and CRC only after the data and in the central directory
};

// A zip pack of the members, in order, with `comment` as the archive comment.
inline std::string BuildZip(const std::vector<Member>& members, std::string_view comment = {})
{
  namespace Zip = NVFS::Zip;
  std::string pack, directory;
  auto put16 = [](std::string& to, uint16_t v) { char b[2]; Zip::Write16(b, v); to.append(b, 2); };
  auto put32 = [](std::string& to, uint32_t v) { char b[4]; Zip::Write32(b, v); to.append(b, 4); };
  for (const Member& m : members) {
    const std::string data = m.method == Zip::kMethodDeflated ? RawDeflate(m.content) : m.content;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(m.content.data()), uInt(m.content.size())));
    const uint32_t offset = uint32_t(pack.size());
    const uint16_t flags = m.dataDescriptor ? Zip::kFlagDataDescriptor : 0;
    put32(pack, Zip::kLocalSignature);
    put16(pack, 20);
    put16(pack, flags);
    put16(pack, m.method);
    put32(pack, m.timeStamp);
    put32(pack, m.dataDescriptor ? 0 : crc);
    put32(pack, m.dataDescriptor ? 0 : uint32_t(data.size()));
    put32(pack, m.dataDescriptor ? 0 : uint32_t(m.content.size()));
    put16(pack, uint16_t(m.name.size()));
    put16(pack, 0);
    pack += m.name + data;
    if (m.dataDescriptor) {
      put32(pack, 0x08074b50);
      put32(pack, crc);
      put32(pack, uint32_t(data.size()));
      put32(pack, uint32_t(m.content.size()));
    }
    put32(directory, Zip::kDirectorySignature);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, flags);
    put16(directory, m.method);
    put32(directory, m.timeStamp);
    put32(directory, crc);
    put32(directory, uint32_t(data.size()));
    put32(directory, uint32_t(m.content.size()));
    put16(directory, uint16_t(m.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, m.attributes);
    put32(directory, offset);
    directory += m.name;
  }
  const uint32_t directoryOffset = uint32_t(pack.size());
  pack += directory;
  put32(pack, Zip::kEndSignature);
  put16(pack, 0);
  put16(pack, 0);
  put16(pack, uint16_t(members.size()));
  put16(pack, uint16_t(members.size()));
  put32(pack, uint32_t(directory.size()));
  put32(pack, directoryOffset);
  put16(pack, uint16_t(comment.size()));
  pack += comment;
  return pack;
}

}  // namespace VfsTest
