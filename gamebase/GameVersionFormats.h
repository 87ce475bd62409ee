#pragma once
// The two version-file readers behind LoadGameVersion. Format 5 is a signed payload: "ver5", the version,
// and a zlib-compressed folder list with MD5 and quick-hash records. Format 4 is guarded by a CRC-32 only:
// "ver4", the version, and a compressed folder list with CRC-32 records.
//
// Threads: an object is loaded and then read by one thread at a time (see GameVersion.h).

#include "gamebase/GameVersion.h"
#include "io/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Game {

namespace Detail {
class FieldReader;
}

// The fields and the check walk that both formats share.
class GameVersionBase : public IGameVersion {
public:
  // Strings of format 5 and blobs: no longer than this.
  static constexpr uint32_t kMaxFieldLength = 10485760;

  explicit GameVersionBase(std::string root) : m_root(std::move(root)) {}

  const std::string& GetVersion() const override { return m_version; }
  const std::vector<Strong<GameFolder>>& GetFolders() const override { return m_folders; }
  uint32_t GetFileCount() const override { return m_fileCount; }
  void SetMask(uint32_t mask) override { m_mask = mask; }
  int32_t Check(std::string& path, bool markedOnly) override;

  const std::string& GetRoot() const { return m_root; }

protected:
  virtual int32_t Format() const = 0;
  // A folder or file name in this format's rules.
  virtual bool ReadName(Detail::FieldReader& reader, std::string& name) = 0;
  // One file record after its name; null on a failed read.
  virtual Strong<Content> ReadRecordFields(Detail::FieldReader& reader, std::string name) = 0;

  // Parses the inflated folder list; false (with a diagnostic) on a short read or a folder without files.
  bool ParseFolderList(Detail::FieldReader& reader);
  // Inflates the zlib stream [start, start + length) of `data` and parses the folder list in it.
  bool ParseCompressedFolderList(const Strong<CDataStream>& data, size_t start, size_t length);

  std::string m_root;
  std::string m_version;
  std::vector<Strong<GameFolder>> m_folders;
  uint32_t m_fileCount = 0;
  uint32_t m_mask = 0;
};

class GameVersion5 final : public GameVersionBase {
public:
  using GameVersionBase::GameVersionBase;

  // Reads the whole file: payload blob and signature blob, verifies the signature with the game version
  // key, then parses the payload.
  bool Load(CDataStream& file);
  // The two blobs of a format-5 file, each copied into a stream of its own; false (with a diagnostic) on a
  // bad length or a short read. A blob may be empty.
  static bool SplitContainer(CDataStream& file, Strong<CDataStream>& payload, Strong<CDataStream>& signature);
  // Parses a payload whose signature was verified: magic, version, compressed folder list.
  bool ParsePayload(const Strong<CDataStream>& payload);

protected:
  int32_t Format() const override { return 5; }
  bool ReadName(Detail::FieldReader& reader, std::string& name) override;
  Strong<Content> ReadRecordFields(Detail::FieldReader& reader, std::string name) override;
};

class GameVersion4 final : public GameVersionBase {
public:
  // Version and names of format 4 hold 1 to this many bytes.
  static constexpr uint32_t kMaxNameLength = 4095;

  using GameVersionBase::GameVersionBase;

  // Reads the whole file: the CRC-32 of the payload, the payload, the catalog hash and its length.
  bool Load(CDataStream& file);
  // Parses a payload whose CRC-32 matched: magic, version, compressed folder list.
  bool ParsePayload(const Strong<CDataStream>& payload);

protected:
  int32_t Format() const override { return 4; }
  bool ReadName(Detail::FieldReader& reader, std::string& name) override;
  Strong<Content> ReadRecordFields(Detail::FieldReader& reader, std::string name) override;
};

}  // namespace Game
