#include "io/FileStream.h"

#include "io/FileReaders.h"

#include <system_error>

CFileStream::CFileStream(const std::filesystem::path& path, bool write)
{
  if (write) {
    std::error_code ignored;  // a folder that cannot be made shows up as a file that cannot be opened
    if (path.has_parent_path())
      std::filesystem::create_directories(path.parent_path(), ignored);
  }
  Strong<CMemoryMappedFile> file = MakeStrong<CMemoryMappedFile>(path, write);
  if (write && file->HasWriteAccess())
    file->SetSize(0);
  m_inner = std::move(file);
  Adopt(write);
}

CFileStream::CFileStream(Strong<CDataStream> inner) : m_inner(std::move(inner))
{
  Adopt(false);
}

CFileStream::~CFileStream()
{
  // The inner stream closes (and trims) with the size and position written through this one.
  if (m_inner)
    CopyFields(*m_inner, *this);
}

void CFileStream::Adopt(bool write)
{
  if (!m_inner)
    return;  // failed, as a stream that was never opened
  CopyFields(*this, *m_inner);
  if (!m_inner->CanRead() || (write && !m_inner->HasWriteAccess()))
    m_flags |= kFailed;
}

void CFileStream::ResizeBuffer(size_t keep, size_t capacity)
{
  if (!m_inner) {
    Fail();
    return;
  }
  CopyFields(*m_inner, *this);
  m_inner->ResizeBuffer(keep, capacity);
  CopyFields(*this, *m_inner);
}

void CFileStream::Flush()
{
  if (!m_inner)
    return;
  CopyFields(*m_inner, *this);
  m_inner->Flush();
  CopyFields(*this, *m_inner);
}
