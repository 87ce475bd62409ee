#include "vfs/WinVFS.h"

#include "basic/Report.h"
#include "nstl/StrProc.h"
#include "vfs/DiskFiles.h"
#include "vfs/FileNotifier.h"
#include "vfs/TemporaryFile.h"
#include "vfs/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace NVFS {
namespace {

// Where packs are looked for under the root.
const char* const kPackFolders[] = {"packs/", "mods/addons/"};

// Never destroyed: file systems and archives may still be released while statics are torn down.
std::recursive_mutex& IndexLock()
{
  static std::recursive_mutex* s_lock = new std::recursive_mutex;
  return *s_lock;
}

bool CheckOutput(const void* output)
{
  if (!output)
    KR_REPORT("pointer arument is null");
  return output != nullptr;
}

std::string_view LastComponent(std::string_view name)
{
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string TrimSeparators(std::string name)
{
  while (!name.empty() && (name.back() == '/' || name.back() == '\\'))
    name.pop_back();
  return name;
}

}  // namespace

CWinVFS::CWinVFS(const std::string& rootSpec, const std::string& suffix, const std::vector<std::string>& preferredPacks)
{
  if (rootSpec.empty())
    return;
  m_suffix = suffix;
  DiskFacts facts;
  m_rootIsFile = ReadDiskFacts(rootSpec, &facts);
  const std::string spec = ToSlashes(rootSpec);
  const size_t slash = spec.rfind('/');
  std::string mask = slash == std::string::npos ? spec : spec.substr(slash + 1);
  if (mask.empty())
    mask = "*.pak";
  m_root = slash == std::string::npos ? std::string() : spec.substr(0, slash + 1);
  ScanPacks(mask, 0, preferredPacks);
  if (!m_suffix.empty())
    ScanPacks("*" + m_suffix, 1, preferredPacks);
}

CWinVFS::~CWinVFS()
{
  // Entries and packs hold counted objects that the index lock guards.
  std::lock_guard lock(IndexLock());
  m_index.clear();
  m_packs.clear();
}

void CWinVFS::ScanPacks(const std::string& mask, uint32_t priority, const std::vector<std::string>& preferredPacks)
{
  for (const char* folder : kPackFolders) {
    for (const DiskListEntry& entry : ListFolder(m_root + folder)) {
      if (entry.isFolder || !MatchesMask(entry.name, mask))
        continue;
      const std::string shortForm = ToLowerAscii(std::string(folder) + entry.name);
      const bool preferred = std::find(preferredPacks.begin(), preferredPacks.end(), shortForm) != preferredPacks.end();
      AddPack(StrProc::AnsiToWide(m_root + folder + entry.name), priority | (preferred ? CFileEntry::kPreferredPack : 0));
    }
  }
}

bool CWinVFS::AddPack(const std::wstring& packPath, uint32_t priority, const void* block, size_t length)
{
  const std::string path = StrProc::WideToAnsi(packPath);
  Strong<ZipArchive> archive = block ? MakeStrong<ZipArchive>(path, block, length)
                                     : MakeStrong<ZipArchive>(std::filesystem::path(path));
  std::lock_guard lock(IndexLock());
  if (archive->GetMemberCount() == 0) {
    archive.Reset();
    return false;
  }
  m_packs.push_back({packPath, archive});
  for (int index = 0; index < archive->GetMemberCount(); ++index) {
    const ZipMember member = archive->GetMember(index);
    if (member.uncompressedSize == 0)
      continue;
    const RelativeName name = MakeRelativePath(m_root, member.name);
    if (!name.relative)
      KR_REPORT("Zip must hold only relative pathes");
    if (member.IsFolder())
      continue;
    Offer(name.name, MakeStrong<ZipFileEntry>(archive, index, priority, member.timeStamp));
  }
  if (m_folderSetBuilt)
    AddPackFolders(*archive);
  return true;
}

void CWinVFS::InvalidateFile(const std::string& name)
{
  const RelativeName relative = MakeRelativePath(m_root, name);
  std::lock_guard lock(IndexLock());
  m_treeScanned = false;
  if (!relative.relative)
    return;
  if (auto found = m_index.find(relative.name); found != m_index.end())
    found->second->SetChecked(false);
}

RelativeName CWinVFS::MakeRelative(const FileName& name) const
{
  if (name.isNull)
    KR_REPORT("NULL pointer to get file name");
  return MakeRelativePath(m_root, name.name);
}

Strong<CFileEntry> CWinVFS::Resolve(const FileName& name)
{
  if (name.archive && name.member >= 0 && name.member < name.archive->GetMemberCount())
    return MakeStrong<ZipFileEntry>(name.archive, name.member, 0, name.archive->GetMember(name.member).timeStamp);
  const RelativeName relative = MakeRelative(name);
  if (relative.relative)
    return Lookup(relative.name, false);
  DiskFacts facts;
  if (!ReadDiskFacts(relative.name, &facts))
    return {};
  return MakeStrong<CWinFileEntry>(std::string(), relative.name, facts.lastWriteTime);
}

Strong<CFileEntry> CWinVFS::Lookup(const std::string& key, bool forceCheck)
{
  if (LeavesRoot(key))
    return {};
  auto found = m_index.find(key);
  if (found == m_index.end()) {
    DiskFacts facts;
    if (!ReadDiskFacts(m_root + key, &facts))
      return {};
    Strong<CFileEntry> entry = MakeStrong<CWinFileEntry>(m_root, key, facts.lastWriteTime);
    entry->SetChecked(true);
    Put(key, entry);
    return entry;
  }
  Strong<CFileEntry> entry = found->second;
  if (entry->IsChecked() && !forceCheck)
    return entry;
  // The key as first entered names the file on disk: letter case matters there.
  const std::string diskName = found->first;
  DiskFacts facts;
  if (ReadDiskFacts(m_root + diskName, &facts)) {
    if (entry->GetPriority() == 0 && entry->GetTimeStamp() < facts.lastWriteTime) {
      entry = MakeStrong<CWinFileEntry>(m_root, diskName, facts.lastWriteTime);
      Put(diskName, entry);
    }
  } else if (!entry->GetPackLocation(nullptr, nullptr)) {
    entry = FallBackToPacks(diskName);
    if (!entry)
      return {};
  }
  entry->SetChecked(true);
  return entry;
}

// Keeps the existing entry unless the new one has a higher priority, or the same priority and a newer
// time stamp.
void CWinVFS::Offer(const std::string& key, Strong<CFileEntry> entry)
{
  auto found = m_index.find(key);
  if (found != m_index.end()) {
    const CFileEntry& old = *found->second;
    const bool wins = old.GetPriority() < entry->GetPriority() ||
                      (old.GetPriority() == entry->GetPriority() && old.GetTimeStamp() < entry->GetTimeStamp());
    if (!wins)
      return;
  }
  Put(key, std::move(entry));
}

void CWinVFS::Put(const std::string& key, Strong<CFileEntry> entry)
{
  auto [position, added] = m_index.try_emplace(key, entry);
  if (!added)
    position->second = std::move(entry);
  else if (m_nameTreeBuilt)
    m_nameTree.insert(key);
}

void CWinVFS::EnterDiskFile(const std::string& key, uint32_t timeStamp)
{
  auto found = m_index.find(key);
  if (found != m_index.end() &&
      (found->second->GetPriority() != 0 || found->second->GetTimeStamp() >= timeStamp))
    return;
  const std::string diskName = found != m_index.end() ? found->first : key;
  Strong<CFileEntry> entry = MakeStrong<CWinFileEntry>(m_root, diskName, timeStamp);
  entry->SetChecked(true);
  Put(diskName, std::move(entry));
}

// A folder file has gone from the disk: the best pack member of the name takes its place again, or the
// name disappears.
Strong<CFileEntry> CWinVFS::FallBackToPacks(const std::string& key)
{
  m_index.erase(key);
  m_nameTree.erase(key);
  for (const Pack& pack : m_packs) {
    for (int index = 0; index < pack.archive->GetMemberCount(); ++index) {
      const ZipMember member = pack.archive->GetMember(index);
      if (member.uncompressedSize > 0 && !member.IsFolder() && SamePath(MakeRelativePath(m_root, member.name).name, key))
        Offer(key, MakeStrong<ZipFileEntry>(pack.archive, index, 0, member.timeStamp));
    }
  }
  auto found = m_index.find(key);
  return found != m_index.end() ? found->second : nullptr;
}

Strong<IFileNotifier> CWinVFS::CreateNotifier(const std::string& folder)
{
  std::string path;
  GetFullPath(&path, FileName(folder));
  return MakeStrong<FileNotifier>(folder.empty() ? m_root : path);
}

Strong<CDataStream> CWinVFS::OpenFile(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  return entry ? entry->OpenDataStream() : nullptr;
}

Strong<IFileReader> CWinVFS::OpenPackedFile(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  return entry ? entry->OpenPackedReader() : nullptr;
}

Strong<IRawFileReader> CWinVFS::OpenRawFile(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  return entry ? entry->OpenRawReader() : nullptr;
}

Strong<IDataFileWrap> CWinVFS::GetFileEntry(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  if (name.archive)
    return Resolve(name);
  const RelativeName relative = MakeRelative(name);
  return relative.relative ? Lookup(relative.name, false) : nullptr;
}

bool CWinVFS::IsFileExist(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  return Resolve(name) != nullptr;
}

bool CWinVFS::GetFileInfo(FileInfo* info, const FileName& name)
{
  if (!CheckOutput(info))
    return false;
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  return entry && entry->GetFileInfo(info);
}

Strong<ILockedFile> CWinVFS::LockFile(const FileName& name)
{
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  return entry ? entry->Lock() : nullptr;
}

void CWinVFS::GetDirFiles(std::vector<std::string>* list, const std::string& folder, const std::string& mask,
                          bool recursive, uint32_t sinceTime)
{
  if (!CheckOutput(list))
    return;
  const std::string directory = TrimSeparators(MakeRelativePath(m_root, folder).name);
  std::lock_guard lock(IndexLock());
  if (!m_rootIsFile && !m_treeScanned) {
    ScanDisk(directory, mask, recursive, sinceTime);
    m_treeScanned = directory.empty() && recursive && MatchesMask("", mask) && sinceTime == 0;
  }
  if (!m_nameTreeBuilt) {
    for (const auto& [key, entry] : m_index)
      m_nameTree.insert(key);
    m_nameTreeBuilt = true;
  }
  const std::string prefix = directory.empty() ? std::string() : directory + "/";
  for (auto key = m_nameTree.lower_bound(prefix); key != m_nameTree.end(); ++key) {
    if (!prefix.empty() && !IsInFolder(*key, directory, true))
      break;  // past the names under the folder
    if (IsInFolder(*key, directory, recursive) && MatchesMask(LastComponent(*key), mask))
      list->push_back(*key);
  }
}

void CWinVFS::ScanDisk(const std::string& folder, const std::string& mask, bool recursive, uint32_t sinceTime)
{
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  if (LeavesRoot(prefix))
    return;
  const std::vector<DiskListEntry> entries = ListFolder(m_root + prefix);
  for (const DiskListEntry& entry : entries)
    if (!entry.isFolder && entry.facts.size >= 1 && entry.facts.lastWriteTime >= sinceTime &&
        MatchesMask(entry.name, mask))
      EnterDiskFile(prefix + entry.name, entry.facts.lastWriteTime);
  if (!recursive)
    return;
  for (const DiskListEntry& entry : entries)
    if (entry.isFolder && !entry.isHidden && !entry.isLink)  // a linked folder may lead back up the tree
      ScanDisk(prefix + entry.name, mask, recursive, sinceTime);
}

void CWinVFS::GetRoot(std::string* root)
{
  if (CheckOutput(root))
    *root = m_root;
}

void CWinVFS::GetFullPath(std::string* path, const FileName& name)
{
  if (!CheckOutput(path))
    return;
  const RelativeName relative = MakeRelative(name);
  *path = relative.relative ? m_root + relative.name : name.name;
}

void CWinVFS::AddPackFolders(const ZipArchive& archive)
{
  for (int index = 0; index < archive.GetMemberCount(); ++index) {
    const ZipMember member = archive.GetMember(index);
    std::string name = TrimSeparators(MakeRelativePath(m_root, member.name).name);
    if (member.IsFolder() && !name.empty())
      m_packFolders.insert(name);
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
      if (slash > 0)
        m_packFolders.insert(name.substr(0, slash));
  }
}

void CWinVFS::GetSubFolders(std::vector<std::string>* list, const std::string& folder)
{
  if (!CheckOutput(list))
    return;
  const std::string directory = TrimSeparators(MakeRelativePath(m_root, folder).name);
  const std::string prefix = directory.empty() ? std::string() : directory + "/";
  std::set<std::string, PathLess> found;
  {
    std::lock_guard lock(IndexLock());
    if (!m_folderSetBuilt) {
      for (const Pack& pack : m_packs)
        AddPackFolders(*pack.archive);
      m_folderSetBuilt = true;
    }
    for (const std::string& name : m_packFolders)
      if (IsInFolder(name, directory, false))
        found.insert(name);
  }
  if (!m_rootIsFile && !LeavesRoot(prefix))
    for (const DiskListEntry& entry : ListFolder(m_root + prefix))
      if (entry.isFolder && !entry.isHidden)
        found.insert(prefix + entry.name);
  for (const std::string& name : found)
    list->push_back(ToBackslashes(name));
}

bool CWinVFS::GetPackRevision(const FileName& name, int* revision)
{
  if (!CheckOutput(revision))
    return false;
  std::lock_guard lock(IndexLock());
  Strong<CFileEntry> entry = Resolve(name);
  Strong<ZipArchive> archive;
  if (!entry || !entry->GetPackLocation(&archive, nullptr))
    return false;
  *revision = archive->GetRevision();
  return true;
}

Strong<ZipArchive> CWinVFS::FindPack(const std::wstring& path)
{
  std::lock_guard lock(IndexLock());
  for (const Pack& pack : m_packs)
    if (pack.path == path)
      return pack.archive;
  return {};
}

}  // namespace NVFS
