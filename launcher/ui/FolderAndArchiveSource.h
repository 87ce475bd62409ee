#pragma once
// TEMPORARY stand-in for the virtual file system (CWinVFS over "Resources/" with the built-in archive
// added as "LauncherResources.pak"), until that library exists; replace it then.
//
// Serves a file from the built-in archive, or from the root folder on disk when the file there is newer
// than the archive member (or the archive has no such member). Names are looked up without regard to letter
// case. Reads stored zip members only (the archive is packed stored).
//
// Main thread only.

#include "launcher/ui/IResourceSource.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class FolderAndArchiveSource : public IResourceSource {
public:
  // `archive` must stay valid for the source's life (the executable's own bytes).
  FolderAndArchiveSource(std::string rootFolder, std::string_view archive);

  bool Read(const std::string& relativePath, std::string* bytes) override;

  // Number of members found in the archive.
  size_t MemberCount() const { return m_members.size(); }

private:
  struct Member {
    std::string_view m_data;
    uint32_t m_dosTimeStamp;  // DOS date (high 16 bits) and time (low 16 bits), local time
  };

  void IndexArchive(std::string_view archive);
  bool ReadFromDisk(const std::string& relativePath, const Member* member, std::string* bytes) const;

  std::string m_root;
  std::unordered_map<std::string, Member> m_members;  // key: lower-case name
};
