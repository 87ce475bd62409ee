#pragma once
// The index entries of the virtual file system: what a relative name resolves to, with the priority and
// time stamp that decide which source wins.
//
// Threads: the file system creates, replaces and marks entries under its index lock; an entry handed out
// is used by one thread at a time.

#include "vfs/IVFS.h"

#include <cstdint>
#include <string>

namespace NVFS {

class CFileEntry : public IDataFileWrap {
public:
  // Bit 31 of a priority: the entry came from a preferred pack.
  static constexpr uint32_t kPreferredPack = 0x80000000u;

  CFileEntry(uint32_t priority, uint32_t timeStamp) : m_priority(priority), m_timeStamp(timeStamp) {}

  uint32_t GetPriority() const { return m_priority; }
  uint32_t GetTimeStamp() const { return m_timeStamp; }
  // Set once the entry has been compared with the disk since it was last invalidated.
  bool IsChecked() const { return m_checked; }
  void SetChecked(bool checked) { m_checked = checked; }

  bool IsFromPreferredPack() const override { return (m_priority & kPreferredPack) != 0; }

private:
  uint32_t m_priority;
  uint32_t m_timeStamp;
  bool m_checked = false;
};

// A file in the root folder on disk (priority 0).
class CWinFileEntry : public CFileEntry {
public:
  CWinFileEntry(std::string root, std::string relativeName, uint32_t timeStamp);

  std::string GetDiskPath() const { return m_root + m_relativeName; }

  bool GetPackLocation(Strong<ZipArchive>* archive, int* member) const override { return false; }
  Strong<IFileReader> OpenPackedReader() override;
  bool GetPackInfo(std::wstring* packPath, int* member) const override;
  Strong<CDataStream> OpenDataStream() override;
  Strong<IRawFileReader> OpenRawReader() override;
  Strong<ILockedFile> Lock() override;
  bool GetFileInfo(FileInfo* info) const override;

private:
  std::string m_root;
  std::string m_relativeName;
};

// A member of an added pack.
class ZipFileEntry : public CFileEntry {
public:
  ZipFileEntry(Strong<ZipArchive> archive, int member, uint32_t priority, uint32_t timeStamp);

  bool GetPackLocation(Strong<ZipArchive>* archive, int* member) const override;
  Strong<IFileReader> OpenPackedReader() override;
  bool GetPackInfo(std::wstring* packPath, int* member) const override;
  Strong<CDataStream> OpenDataStream() override;
  Strong<IRawFileReader> OpenRawReader() override;
  Strong<ILockedFile> Lock() override;
  bool GetFileInfo(FileInfo* info) const override;

private:
  Strong<ZipArchive> m_archive;
  int m_member;
};

}  // namespace NVFS
