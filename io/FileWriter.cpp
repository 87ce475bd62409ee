#include "io/FileWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

FileWriter::FileWriter(const std::filesystem::path& path)
{
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return;
  m_file = MakeStrong<WinHandle>(descriptor);
  ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

bool FileWriter::Write(const void* buffer, uint32_t length, uint32_t* written)
{
  uint32_t done = 0;
  while (IsOpen() && done < length) {
    ssize_t count = ::write(m_file->Get(), static_cast<const char*>(buffer) + done, length - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    done += uint32_t(count);
  }
  if (written)
    *written = done;
  return done == length;
}
