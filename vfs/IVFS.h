#pragma once
// The virtual file system's interfaces: one tree of relative file names served from a root folder on disk
// or from zip packs added to it (CWinVFS), the file entries it resolves names to, locked files, folder
// notifiers and the file creator that keeps the index honest when files are written.
//
// Names are 8-bit strings (UTF-8 stands for the ANSI code page); backslash and slash are alike, and names
// relative to the root compare without regard to letter case. Time stamps are DOS time stamps in local
// time: the DOS date in the high 16 bits and the DOS time in the low 16 bits (0 when unknown).
//
// Threads: the operations of IVFS may be called from several threads at once (the index has a
// process-wide lock), but the file system, its entries and its packs have plain reference counts: whoever
// shares them holds and releases them on one thread (see CWinVFS). Every stream or reader they return is
// the caller's own, used by one thread at a time; it may be handed to another thread and released there.

#include "basic/RefCounter.h"
#include "io/Streams.h"
#include "vfs/ZipArchive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace NVFS {

// A file name as the operations take it; a lookup of a pack member may carry the archive and member index
// that hold it, so that GetFileEntry can make the entry without another lookup.
struct FileName {
  FileName(std::string text) : name(std::move(text)) {}
  FileName(std::string_view text) : name(text) {}
  // A null pointer is an empty name that reports "NULL pointer to get file name" when used.
  FileName(const char* text) : name(text ? text : ""), isNull(text == nullptr) {}
  FileName(Strong<ZipArchive> pack, int index, std::string text);

  std::string name;
  Strong<ZipArchive> archive;
  int member = -1;
  bool isNull = false;
};

struct FileInfo {
  uint64_t size = 0;
  uint32_t creationTime = 0;
  uint32_t lastWriteTime = 0;
  uint32_t lastAccessTime = 0;
  // kReadOnly for a folder file the owner may not write; 0 for a pack member.
  uint32_t attributes = 0;

  static constexpr uint32_t kReadOnly = 1;
};

// A real file on disk holding a file's content for as long as the object lives.
class ILockedFile : public virtual RefCounter {
public:
  virtual const std::string& GetPath() const = 0;
};

// What a name resolves to: a file in the root folder or a member of a pack.
class IDataFileWrap : public virtual RefCounter {
public:
  // The archive and member index of a pack member; false (nothing set) for a folder file.
  virtual bool GetPackLocation(Strong<ZipArchive>* archive, int* member) const = 0;
  // An inflating reader over the file's content taken as a zlib stream.
  virtual Strong<IFileReader> OpenPackedReader() = 0;
  virtual bool IsFromPreferredPack() const = 0;
  // The pack path and member index; a folder file answers member -1 and false.
  virtual bool GetPackInfo(std::wstring* packPath, int* member) const = 0;
  // The content as a readable stream; null when it cannot be read.
  virtual Strong<CDataStream> OpenDataStream() = 0;
  // A raw reader over the content (a pack member only when it is stored); null otherwise.
  virtual Strong<IRawFileReader> OpenRawReader() = 0;
  // A real file with the content: the folder file itself, or a member extracted to a temporary file.
  virtual Strong<ILockedFile> Lock() = 0;
  virtual bool GetFileInfo(FileInfo* info) const = 0;
};

// Watches a folder and its whole subtree on a thread of its own.
class IFileNotifier : public virtual RefCounter {
public:
  // Moves the names changed since the last call (relative to the watched folder, with slashes) into
  // `names` and clears the changed flag; true when there were any.
  virtual bool TakeChanges(std::vector<std::string>* names) = 0;
  // True when something changed since the flag was last cleared; clears it.
  virtual bool TestAndClearChanged() = 0;
  virtual const std::string& GetFolder() const = 0;
};

class IVFS : public virtual RefCounter {
public:
  // A notifier on `folder` (relative to the root, or a disk path); an empty folder means the root.
  virtual Strong<IFileNotifier> CreateNotifier(const std::string& folder) = 0;
  // The file as a readable stream (stored pack members are views of the mapped pack); null when missing.
  virtual Strong<CDataStream> OpenFile(const FileName& name) = 0;
  // An inflating reader over a file whose content is a zlib stream.
  virtual Strong<IFileReader> OpenPackedFile(const FileName& name) = 0;
  // A raw reader (a pack member only when it is stored).
  virtual Strong<IRawFileReader> OpenRawFile(const FileName& name) = 0;
  // The entry of a relative name; null for a missing file or a name outside the root.
  virtual Strong<IDataFileWrap> GetFileEntry(const FileName& name) = 0;
  virtual bool IsFileExist(const FileName& name) = 0;
  virtual bool GetFileInfo(FileInfo* info, const FileName& name) = 0;
  // Relative names of the files in `folder` (and below it when `recursive`) whose last component matches
  // `mask` ("*.*" matches every name); files on disk older than `sinceTime` are not entered.
  virtual void GetDirFiles(std::vector<std::string>* list, const std::string& folder, const std::string& mask,
                           bool recursive, uint32_t sinceTime) = 0;
  virtual Strong<ILockedFile> LockFile(const FileName& name) = 0;
  virtual void GetRoot(std::string* root) = 0;
  // Root + name for a relative name; the name itself otherwise.
  virtual void GetFullPath(std::string* path, const FileName& name) = 0;
  // The direct sub-folders of `folder` in the packs and on disk, as relative names with backslashes.
  virtual void GetSubFolders(std::vector<std::string>* list, const std::string& folder) = 0;
  // The revision of the pack that serves `name`; false for a folder file or a missing one.
  virtual bool GetPackRevision(const FileName& name, int* revision) = 0;
  // The added pack whose path equals `path` exactly.
  virtual Strong<ZipArchive> FindPack(const std::wstring& path) = 0;
};

// The process-wide file system (set by the resource protocol). Main thread: the answer is shared.
Strong<IVFS> GetCurrentVFS();
void SetCurrentVFS(Strong<IVFS> vfs);

// Creates, deletes and moves files under a root folder, invalidating the names in the file systems it
// registered so that their next lookups compare with the disk again.
class IFileCreator : public virtual RefCounter {
public:
  // A writable mapped file positioned at its end (missing folders are created); null when it cannot be
  // opened.
  virtual Strong<CDataStream> CreateFile(const std::string& name) = 0;
  // A writer that stores what it is given as a zlib stream in the file; null when it cannot be created.
  virtual Strong<IFileWriter> CreatePackedFile(const std::string& name) = 0;
  virtual bool DeleteFile(const std::string& name) = 0;
  // Replaces `to` when it exists.
  virtual bool MoveFile(const std::string& from, const std::string& to) = 0;
  virtual std::string GetFullPath(const std::string& name) = 0;
};

}  // namespace NVFS
