#include "vfs/FileEntries.h"

#include "io/FileReaders.h"
#include "io/ZipReaders.h"
#include "nstl/StrProc.h"
#include "vfs/DiskFiles.h"
#include "vfs/TemporaryFile.h"
#include "vfs/ZipArchive.h"

namespace NVFS {

CWinFileEntry::CWinFileEntry(std::string root, std::string relativeName, uint32_t timeStamp)
  : CFileEntry(0, timeStamp), m_root(std::move(root)), m_relativeName(std::move(relativeName))
{
}

Strong<IFileReader> CWinFileEntry::OpenPackedReader()
{
  Strong<FileSource> source = FileSource::OpenFile(GetDiskPath(), false);
  if (!source)
    return {};
  return BinaryArchive(source).MakeZipReader(0, source->Size(), ZipReader::Format::kZlib);
}

bool CWinFileEntry::GetPackInfo(std::wstring* packPath, int* member) const
{
  if (member)
    *member = -1;
  return false;
}

Strong<CDataStream> CWinFileEntry::OpenDataStream()
{
  Strong<CMemoryMappedFile> file = MakeStrong<CMemoryMappedFile>(GetDiskPath(), false);
  if (!file->CanRead())
    return {};
  return file;
}

Strong<IRawFileReader> CWinFileEntry::OpenRawReader()
{
  Strong<FileSource> source = FileSource::OpenFile(GetDiskPath(), false);
  if (!source)
    return {};
  return BinaryArchive(source).MakeRawReader(0, source->Size());
}

Strong<ILockedFile> CWinFileEntry::Lock()
{
  return MakeStrong<LockedFile>(GetDiskPath());
}

bool CWinFileEntry::GetFileInfo(FileInfo* info) const
{
  DiskFacts facts;
  if (!info || !ReadDiskFacts(GetDiskPath(), &facts))
    return false;
  info->size = facts.size;
  info->creationTime = facts.creationTime;
  info->lastWriteTime = facts.lastWriteTime;
  info->lastAccessTime = facts.lastAccessTime;
  info->attributes = facts.readOnly ? FileInfo::kReadOnly : 0;
  return true;
}

ZipFileEntry::ZipFileEntry(Strong<ZipArchive> archive, int member, uint32_t priority, uint32_t timeStamp)
  : CFileEntry(priority, timeStamp), m_archive(std::move(archive)), m_member(member)
{
}

bool ZipFileEntry::GetPackLocation(Strong<ZipArchive>* archive, int* member) const
{
  if (archive)
    *archive = m_archive;
  if (member)
    *member = m_member;
  return true;
}

Strong<IFileReader> ZipFileEntry::OpenPackedReader()
{
  return m_archive->OpenPackedMember(m_member);
}

bool ZipFileEntry::GetPackInfo(std::wstring* packPath, int* member) const
{
  if (packPath)
    *packPath = StrProc::AnsiToWide(m_archive->GetPath());
  if (member)
    *member = m_member;
  return true;
}

Strong<CDataStream> ZipFileEntry::OpenDataStream()
{
  return m_archive->OpenMember(m_member);
}

Strong<IRawFileReader> ZipFileEntry::OpenRawReader()
{
  return m_archive->OpenRawMember(m_member);
}

Strong<ILockedFile> ZipFileEntry::Lock()
{
  return m_archive->ExtractMember(m_member);
}

bool ZipFileEntry::GetFileInfo(FileInfo* info) const
{
  if (!info || m_member < 0 || m_member >= m_archive->GetMemberCount())
    return false;
  const ZipMember member = m_archive->GetMember(m_member);
  info->size = member.uncompressedSize;
  info->creationTime = info->lastWriteTime = info->lastAccessTime = member.timeStamp;
  info->attributes = 0;
  return true;
}

}  // namespace NVFS
