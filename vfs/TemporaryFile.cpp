#include "vfs/TemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace NVFS {

Strong<TemporaryFile> TemporaryFile::Create()
{
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error)
    return {};
  std::string path = (folder / "gamXXXXXX").string();
  const int descriptor = ::mkostemp(path.data(), O_CLOEXEC);
  if (descriptor < 0)
    return {};
  return Strong<TemporaryFile>(new TemporaryFile(std::move(path), descriptor));
}

TemporaryFile::TemporaryFile(std::string path, int descriptor)
  : m_path(std::move(path)), m_file(MakeStrong<WinHandle>(descriptor))
{
}

TemporaryFile::~TemporaryFile()
{
  m_file.Reset();
  ::unlink(m_path.c_str());
}

bool TemporaryFile::Write(const void* bytes, size_t length)
{
  size_t done = 0;
  while (m_file && done < length) {
    const ssize_t count = ::write(m_file->Get(), static_cast<const char*>(bytes) + done, length - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    done += size_t(count);
  }
  return done == length;
}

}  // namespace NVFS
