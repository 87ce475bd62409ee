#pragma once
// ZipArchive: one zip pack, read in the subset this system writes and accepts:
// - the end of central directory record is exactly the last 22 bytes (a pack with an archive comment is
//   not recognised);
// - members are stored (method 0) or raw-deflated (method 8); any other method rejects the whole pack;
// - sizes come from the local header, or from the central directory when the member has a data
//   descriptor (flag bit 3);
// - the member named exactly "revision" holds the pack's revision as "%i" text.
// A rejected pack has no members; the reasons are reported as diagnostics.
//
// The pack stays mapped (or the memory block in use) while the archive or any stream it made lives:
// stored members are served as views of the mapping without copying; deflated members are inflated into
// memory.
//
// Threads: every operation may be called from any thread. Member reads hold the process-wide member lock.

#include "basic/RefCounter.h"
#include "io/Streams.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NVFS {

class PackImage;
class TemporaryFile;

// A member as its central directory record describes it.
struct ZipMember {
  std::string_view name;  // valid while the archive lives
  uint16_t method = 0;
  uint32_t timeStamp = 0;  // DOS date (high 16 bits) and time (low 16 bits)
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint32_t attributes = 0;  // external attributes; 0x10 marks a folder

  bool IsFolder() const;
};

class ZipArchive : public RefCounter {
public:
  // The pack file at `path`.
  explicit ZipArchive(const std::filesystem::path& path);
  // A pack in a memory block that the caller keeps alive and unchanged while the archive or any stream it
  // made lives; `name` names it in diagnostics.
  ZipArchive(std::string name, const void* block, size_t length);
  ~ZipArchive() override;

  // The pack's path (or the memory block's name) as given.
  const std::string& GetPath() const { return m_path; }
  // The pack's name in lower case, as diagnostics print it.
  const std::string& GetName() const { return m_name; }
  // Why the pack was rejected (the diagnostic's text); empty for an accepted pack.
  const std::string& GetRejection() const { return m_rejection; }

  int GetMemberCount() const { return int(m_members.size()); }
  // The facts of member `index`, which must be below the member count.
  ZipMember GetMember(int index) const;
  // The member named exactly `name`; -1 when there is none.
  int FindMember(std::string_view name) const;

  // The member's content: a view of the pack for a stored member, an inflated copy for a deflated one;
  // null when the member cannot be read.
  Strong<CDataStream> OpenMember(int index);
  // A raw reader over a stored member; null for a deflated one.
  Strong<IRawFileReader> OpenRawMember(int index);
  // An inflating reader over a member whose own content is a zlib stream.
  Strong<IFileReader> OpenPackedMember(int index);
  // The member's content in a new temporary file; null when it cannot be written or read.
  Strong<TemporaryFile> ExtractMember(int index);

  // The number in the "revision" member; -1 when there is none or it is not a number. Read once.
  int GetRevision();

private:
  // Where a member's bytes lie, read from its local header.
  struct MemberData {
    uint64_t offset = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t method = 0;
  };

  void Open();
  bool LocateData(int index, MemberData* data);
  Strong<CDataStream> Inflate(int index, const MemberData& data);

  std::shared_ptr<const PackImage> m_image;
  std::string m_path;
  std::string m_name;
  std::string m_rejection;
  // The central directory records of the members, in directory order (pointers into the image).
  std::vector<const char*> m_members;
  int m_revision = 0;  // 0 = not read yet, -1 = none
};

}  // namespace NVFS
