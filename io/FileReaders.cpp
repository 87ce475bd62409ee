#include "io/FileReaders.h"

#include "basic/Report.h"
#include "io/Logs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mapping failures are also kept in the patching log, which support collects from users.
void ReportToPatchingLog(const char* text)
{
  if (std::wostream* log = OpenLog(L"patching.log"))
    *log << text << std::endl;
}

// Mapped views start at multiples of the page size (the Windows allocation granularity's counterpart).
size_t MappingGranularity()
{
  static const size_t s_granularity = size_t(::sysconf(_SC_PAGESIZE));
  return s_granularity;
}

// A fragment needs a memory block or a file to map or read.
bool IsUsable(const Strong<FileSource>& source)
{
  return source && (source->IsMemoryBlock() || source->HasMapping() || source->Descriptor() >= 0);
}

}  // namespace

Strong<FileSource> FileSource::OpenFile(const std::filesystem::path& path, bool write)
{
  int descriptor = write ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                         : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0)
    return {};
  Strong<WinHandle> file = MakeStrong<WinHandle>(descriptor);
  // A folder opens for reading on Linux, but it is no file to map.
  struct stat facts;
  if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode))
    return {};
  Strong<FileSource> source(new FileSource);
  source->m_file = std::move(file);
  source->m_sizeWhenOpened = uint64_t(facts.st_size);
  source->m_writable = write;
  return source;
}

Strong<FileSource> FileSource::FromMemory(const void* begin, size_t length)
{
  Strong<FileSource> source(new FileSource);
  source->m_isBlock = true;
  source->m_blockBegin = static_cast<const char*>(begin);
  source->m_blockSize = length;
  return source;
}

uint64_t FileSource::Size() const
{
  if (m_isBlock)
    return m_blockSize;
  struct stat facts;
  if (!m_file || ::fstat(m_file->Get(), &facts) != 0)
    return 0;
  return uint64_t(facts.st_size);
}

bool FileSource::Resize(uint64_t size)
{
  if (m_isBlock || !m_file)
    return false;
  int result;
  do
    result = ::ftruncate(m_file->Get(), off_t(size));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileSource::Extend(uint64_t size)
{
  if (m_isBlock || !m_file)
    return false;
  int result;
  do
    result = ::posix_fallocate(m_file->Get(), 0, off_t(size));
  while (result == EINTR);
  return result == 0;
}

size_t FileSource::ReadAt(uint64_t offset, void* destination, size_t length) const
{
  if (m_isBlock) {
    if (offset >= m_blockSize)
      return 0;
    size_t count = size_t(std::min<uint64_t>(length, m_blockSize - offset));
    std::memcpy(destination, m_blockBegin + offset, count);
    return count;
  }
  if (!m_file)
    return 0;
  size_t done = 0;
  while (done < length) {
    ssize_t count = ::pread(m_file->Get(), static_cast<char*>(destination) + done, length - done,
                            off_t(offset + done));
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    done += size_t(count);
  }
  return done;
}

CMemoryMappedFile::CMemoryMappedFile(const char* path, bool write)
{
  if (!path) {
    KR_REPORT("Invalid file name");
    return;
  }
  Open(path, write);
}

CMemoryMappedFile::CMemoryMappedFile(const wchar_t* path, bool write)
{
  if (!path) {
    KR_REPORT("Invalid file name");
    return;
  }
  Open(path, write);
}

CMemoryMappedFile::CMemoryMappedFile(const std::filesystem::path& path, bool write)
{
  Open(path, write);
}

CMemoryMappedFile::CMemoryMappedFile(const void* begin, size_t length)
{
  m_source = FileSource::FromMemory(begin, length);
  MapWhole(false);
}

CMemoryMappedFile::~CMemoryMappedFile()
{
  CloseView();
  if (m_source && m_source->HasMapping())
    KR_REPORT("file mapping is empty!");
}

void CMemoryMappedFile::Open(const std::filesystem::path& path, bool write)
{
  m_source = FileSource::OpenFile(path, write);
  if (!m_source)
    return;
  // Opening for writing marks the file as accessed and modified now (its creation time is kept).
  if (write)
    ::futimens(m_source->Descriptor(), nullptr);
  MapWhole(write);
}

void CMemoryMappedFile::MapWhole(bool write)
{
  m_flags = write ? (kReadAccess | kWriteAccess) : kReadAccess;
  const uint64_t size = m_source->Size();
  if (size > SIZE_MAX) {
    Fail();
    return;
  }
  SetupView(size_t(size), 0, size_t(size));
}

uint64_t CMemoryMappedFile::FileSize() const
{
  return m_source ? m_source->Size() : 0;
}

bool CMemoryMappedFile::SetFileSize(uint64_t size)
{
  if (!HasWriteAccess()) {
    KR_REPORT("No write access rights");
    return false;
  }
  if (!m_source || m_source->IsMemoryBlock())
    return true;
  if (m_source->HasMapping()) {
    // Truncating under a live mapping would make its pages fault.
    KR_REPORT("file mapping if empty");
    return false;
  }
  return m_source->Resize(size);
}

char* CMemoryMappedFile::MapView(size_t size)
{
  if (m_source->IsMemoryBlock())
    return size <= m_source->Size() ? const_cast<char*>(m_source->BlockBegin()) : nullptr;
  // Pages past the end of the file cannot be touched: a writer extends the file first, a reader may not
  // map past it (the file may have shrunk since it was opened).
  const bool write = HasWriteAccess() && m_source->IsWritable();
  if (m_source->Size() < size && (!write || !m_source->Extend(size)))
    return nullptr;
  void* view = ::mmap(nullptr, size, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                      m_source->Descriptor(), 0);
  if (view == MAP_FAILED)
    return nullptr;
  m_source->SetMapped(true);
  return static_cast<char*>(view);
}

bool CMemoryMappedFile::UnmapView(char* address)
{
  if (m_source->IsMemoryBlock())
    return true;
  m_source->SetMapped(false);
  if (::munmap(address, m_capacity) != 0) {
    KR_REPORT("Can't unmap view of file");
    return false;
  }
  return true;
}

bool CMemoryMappedFile::FlushView(char* address)
{
  if (m_source->IsMemoryBlock())
    return true;
  if (::msync(address, m_capacity, MS_SYNC) != 0) {
    KR_REPORT("Can't flush view of file");
    return false;
  }
  return true;
}

CMemoryMappedFileFragment::CMemoryMappedFileFragment(Strong<FileSource> source, uint64_t offset, size_t length)
  : m_source(std::move(source)), m_offset(offset), m_length(length)
{
  m_flags = kReadAccess;
  SetupView(length, 0, length);
}

CMemoryMappedFileFragment::~CMemoryMappedFileFragment()
{
  CloseView();
}

bool CMemoryMappedFileFragment::SetFileSize(uint64_t)
{
  KR_REPORT("No write access rights");
  return false;
}

char* CMemoryMappedFileFragment::MapView(size_t size)
{
  // Pages past the end of the file cannot be touched and a block cannot be read past its end: a range
  // outside the source is as invalid as a missing source.
  if (!IsUsable(m_source) || size > m_length || m_offset > m_source->Size() ||
      size > m_source->Size() - m_offset) {
    KR_REPORT("File has been corrupted or map size is invalid ");
    return nullptr;
  }
  return m_source->HasMapping() ? MapRange(size) : CopyRange(size);
}

char* CMemoryMappedFileFragment::MapRange(size_t size)
{
  const uint64_t base = m_offset / MappingGranularity() * MappingGranularity();
  const size_t skip = size_t(m_offset - base);
  void* view = ::mmap(nullptr, skip + size, PROT_READ, MAP_SHARED, m_source->Descriptor(), off_t(base));
  if (view == MAP_FAILED) {
    char text[96];
    std::snprintf(text, sizeof text, "Cannot map view of file size %u bytes", unsigned(m_source->Size()));
    KR_REPORT("%s", text);
    ReportToPatchingLog(text);
    return nullptr;
  }
  m_viewIsCopy = false;
  m_viewBase = static_cast<char*>(view);
  m_viewLength = skip + size;
  return m_viewBase + skip;
}

char* CMemoryMappedFileFragment::CopyRange(size_t size)
{
  char* copy = static_cast<char*>(std::malloc(size));
  if (!copy) {
    char text[96];
    std::snprintf(text, sizeof text, "Cannot alloc %u bytes for file reading", unsigned(size));
    KR_REPORT("%s", text);
    ReportToPatchingLog(text);
    return nullptr;
  }
  if (m_source->ReadAt(m_offset, copy, size) != size) {
    // The file shrank since the range was checked: the copy would hold garbage.
    KR_REPORT("can't read entire file");
    std::free(copy);
    return nullptr;
  }
  m_viewIsCopy = true;
  m_viewBase = copy;
  m_viewLength = size;
  return copy;
}

bool CMemoryMappedFileFragment::UnmapView(char* address)
{
  char* base = std::exchange(m_viewBase, nullptr);
  const size_t skip = m_viewIsCopy ? 0 : size_t(m_offset % MappingGranularity());
  if (!address || !base || address != base + skip) {
    KR_REPORT("File has been corrupted or map size is invalid ");
    return false;
  }
  if (m_viewIsCopy) {
    std::free(base);
    return true;
  }
  if (::munmap(base, m_viewLength) != 0) {
    KR_REPORT("can't unmap view of file");
    return false;
  }
  return true;
}

bool CMemoryMappedFileFragment::FlushView(char*)
{
  if (!IsUsable(m_source)) {
    KR_REPORT("can't flush view of file - file has been corrupted");
    return false;
  }
  if (m_viewIsCopy || !m_viewBase) {
    KR_REPORT("can't flush view of file - no file mapping");
    return false;
  }
  if (::msync(m_viewBase, m_viewLength, MS_SYNC) != 0) {
    KR_REPORT("can't flush view of file");
    return false;
  }
  return true;
}
