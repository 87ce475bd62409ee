#pragma once
// CWinVFS: the virtual file system over a root folder and the zip packs added to it.
//
// Every relative name resolves through an index (a hash map whose keys ignore letter case and treat
// backslash as slash) to the source that wins:
// - members of packs added with a higher priority win; among equal priorities the newer member wins, and
//   with equal time stamps the pack added first;
// - a file in the root folder has priority 0 and is compared with the index lazily: at the first lookup
//   after it was last invalidated (see CWinFileCreator), a newer disk file replaces a priority-0 entry.
//   Members of priority-1 packs and of preferred packs (bit 31) are never replaced by the disk;
// - a folder file that has gone from the disk gives way again to the best pack member of that name.
// Names that are not relative (a drive letter, or any name when the root is empty) are served straight
// from disk. Relative names with a ".." component are not looked up on disk: they would leave the root.
//
// Threads: the operations may be called from several threads at once through a file system that none of
// them holds or releases meanwhile: the index and the pack list are guarded by the process-wide index lock,
// and the streams, readers, infos and lists they return are the caller's own. The counted objects the file
// system shares are not guarded: the file system itself, the entries of GetFileEntry and the packs of
// FindPack are held and released on one thread (the main thread in the launcher).

#include "nstl/hash_map.h"
#include "vfs/FileEntries.h"
#include "vfs/IVFS.h"
#include "vfs/VfsNames.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace NVFS {

class CWinVFS : public IVFS {
public:
  // An empty root spec gives an empty root and no packs. Otherwise the spec is "<root>/" (packs "*.pak")
  // or "<root>/<mask>"; the folders <root>packs/ and <root>mods/addons/ are scanned for packs matching the
  // mask (priority 0) and, when a suffix is given, for packs matching "*<suffix>" (priority 1). Packs whose
  // short form ("packs/name.pak", lower case) is in `preferredPacks` get bit 31 on top.
  explicit CWinVFS(const std::string& rootSpec, const std::string& suffix = "",
                   const std::vector<std::string>& preferredPacks = {});
  ~CWinVFS() override;

  // Adds the pack at `packPath` (or in the memory block [block, block + length), which the caller keeps
  // alive and unchanged, named `packPath`) with `priority`; false when it has no usable members.
  bool AddPack(const std::wstring& packPath, uint32_t priority, const void* block = nullptr, size_t length = 0);
  // Makes the next lookup of `name` compare its entry with the disk again, and the next listing scan the
  // disk again.
  void InvalidateFile(const std::string& name);

  Strong<IFileNotifier> CreateNotifier(const std::string& folder) override;
  Strong<CDataStream> OpenFile(const FileName& name) override;
  Strong<IFileReader> OpenPackedFile(const FileName& name) override;
  Strong<IRawFileReader> OpenRawFile(const FileName& name) override;
  Strong<IDataFileWrap> GetFileEntry(const FileName& name) override;
  bool IsFileExist(const FileName& name) override;
  bool GetFileInfo(FileInfo* info, const FileName& name) override;
  void GetDirFiles(std::vector<std::string>* list, const std::string& folder, const std::string& mask, bool recursive,
                   uint32_t sinceTime) override;
  Strong<ILockedFile> LockFile(const FileName& name) override;
  void GetRoot(std::string* root) override;
  void GetFullPath(std::string* path, const FileName& name) override;
  void GetSubFolders(std::vector<std::string>* list, const std::string& folder) override;
  bool GetPackRevision(const FileName& name, int* revision) override;
  Strong<ZipArchive> FindPack(const std::wstring& path) override;

private:
  using Index = NStl::hash_map<std::string, Strong<CFileEntry>, NStl::PathHash, NStl::PathEqual>;

  struct Pack {
    std::wstring path;
    Strong<ZipArchive> archive;
  };

  void ScanPacks(const std::string& mask, uint32_t priority, const std::vector<std::string>& preferredPacks);
  RelativeName MakeRelative(const FileName& name) const;
  // The entry of `name` made relative (or a disk entry for a name that is not), and whether it is relative.
  Strong<CFileEntry> Resolve(const FileName& name);
  // Under the index lock.
  Strong<CFileEntry> Lookup(const std::string& key, bool forceCheck);
  void Offer(const std::string& key, Strong<CFileEntry> entry);
  void Put(const std::string& key, Strong<CFileEntry> entry);
  void EnterDiskFile(const std::string& key, uint32_t timeStamp);
  Strong<CFileEntry> FallBackToPacks(const std::string& key);
  void ScanDisk(const std::string& folder, const std::string& mask, bool recursive, uint32_t sinceTime);
  void AddPackFolders(const ZipArchive& archive);

  std::string m_root;
  std::string m_suffix;
  bool m_rootIsFile = false;
  std::vector<Pack> m_packs;
  Index m_index{10};
  // The index keys in name order, built at the first listing and kept in step afterwards.
  std::set<std::string, PathLess> m_nameTree;
  bool m_nameTreeBuilt = false;
  // The folders that the packs hold (slashes), built at the first sub-folder query.
  std::set<std::string, PathLess> m_packFolders;
  bool m_folderSetBuilt = false;
  // Set by a listing that entered every disk file; later listings rely on the index alone until a file
  // is invalidated.
  bool m_treeScanned = false;
};

}  // namespace NVFS
