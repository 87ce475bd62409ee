#pragma once
// Writing zip packs that ZipArchive and standard unzip tools read: local headers, member data (stored,
// or raw deflate through ZipPacker), the central directory and the end record without an archive comment.
// Sizes and offsets are 32-bit (no zip64): a pack stays below 4 GiB and 65535 members.
//
// Threads: one thread at a time.

#include "io/FileWriter.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace NVFS {

enum class PackMethod {
  kStore,
  kDeflate,  // falls back to storing a member that deflate does not make smaller
};

class ZipWriter {
public:
  explicit ZipWriter(const std::filesystem::path& path);

  bool IsOpen() const { return m_file->IsOpen(); }
  // Adds a member; `timeStamp` is a DOS time stamp, `unixMode` the file's permission bits. False with
  // GetError set when it cannot be written.
  bool AddMember(std::string_view name, const void* content, size_t length, uint32_t timeStamp, uint32_t unixMode,
                 PackMethod method);
  // Writes the central directory and the end record and closes the file.
  bool Finish();
  const std::string& GetError() const { return m_error; }

private:
  bool Put(const void* bytes, size_t length);
  bool Fail(std::string text);

  Strong<FileWriter> m_file;
  std::string m_directory;  // the central directory records written so far
  uint64_t m_offset = 0;    // bytes written to the file
  uint32_t m_members = 0;
  std::string m_error;
};

// Packs every regular file below `folder` into `pack`, named by its path relative to the folder with
// slashes, in byte order of the names, with the file's modification time and permissions. The pack is
// written beside its final name and renamed into place when complete. `members` receives the count.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& pack, PackMethod method,
                std::string* error, size_t* members = nullptr);

}  // namespace NVFS
