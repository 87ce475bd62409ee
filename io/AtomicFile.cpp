#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IO {
namespace {

// The file a save replaces: the target of a symbolic link, so that the link stays a link.
std::string ResolveTarget(const std::string& path)
{
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved)
    return path;  // a dangling link: replaced by the file
  std::string target = resolved;
  std::free(resolved);
  return target;
}

constexpr char kTemporaryMark[] = ".tmp";

// Creates a new, empty temporary file beside `target`; invalid when the folder does not take one.
UniqueFd CreateTemporaryBeside(const std::string& target, std::string* temporary)
{
  static std::atomic<unsigned> s_counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = target + kTemporaryMark + std::to_string(::getpid()) + "." + std::to_string(s_counter++);
    // 0666 and the umask, as for any new file.
    UniqueFd fd(::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd || errno != EEXIST)
      return fd;
  }
  return UniqueFd();
}

}  // namespace

bool WriteAll(int descriptor, std::span<const uint8_t> data)
{
  while (!data.empty()) {
    const ssize_t written = ::write(descriptor, data.data(), data.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    data = data.subspan(size_t(written));
  }
  return true;
}

bool WriteAll(int descriptor, std::string_view data)
{
  return WriteAll(descriptor, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

void SyncFolderOf(const std::string& path)
{
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty())
    folder = ".";
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd)
    ::fsync(fd.Get());
}

AtomicFileWriter::AtomicFileWriter(std::string target) : m_target(ResolveTarget(target))
{
  m_fd = CreateTemporaryBeside(m_target, &m_temporary);
  struct stat old;
  if (m_fd && ::stat(m_target.c_str(), &old) == 0)
    m_failed = ::fchmod(m_fd.Get(), old.st_mode & 07777) != 0;
}

AtomicFileWriter::~AtomicFileWriter()
{
  if (m_fd) {
    m_fd.Reset();
    ::unlink(m_temporary.c_str());
  }
}

bool AtomicFileWriter::Write(std::span<const uint8_t> data)
{
  m_failed = m_failed || !m_fd || !WriteAll(m_fd.Get(), data);
  return !m_failed;
}

bool AtomicFileWriter::Write(std::string_view data)
{
  return Write(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

bool AtomicFileWriter::SetMode(unsigned mode)
{
  m_failed = m_failed || !m_fd || ::fchmod(m_fd.Get(), mode & 07777) != 0;
  return !m_failed;
}

bool AtomicFileWriter::Commit()
{
  if (!m_fd)
    return false;
  const bool written = !m_failed && ::fsync(m_fd.Get()) == 0;
  const bool closed = m_fd.Close();
  if (written && closed && ::rename(m_temporary.c_str(), m_target.c_str()) == 0) {
    SyncFolderOf(m_target);
    return true;
  }
  ::unlink(m_temporary.c_str());
  return false;
}

bool ReplaceFileAtomically(const std::string& target, std::string_view data)
{
  AtomicFileWriter writer(target);
  return writer.Write(data) && writer.Commit();
}

std::optional<std::string> StaleTemporaryTarget(const std::string& path)
{
  const size_t mark = path.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0 || path[mark - 1] == '/')
    return std::nullopt;
  const std::string_view suffix = std::string_view(path).substr(mark + sizeof kTemporaryMark - 1);
  const size_t dot = suffix.find('.');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dot == std::string_view::npos || !digits(suffix.substr(0, dot)) || !digits(suffix.substr(dot + 1)))
    return std::nullopt;
  const long long pid = std::stoll(std::string(suffix.substr(0, dot)));
  // A process of that id may be a new one that reuses it: the file then waits for a later look.
  if (pid <= 0 || pid > INT32_MAX || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
    return std::nullopt;
  return path.substr(0, mark);
}

}  // namespace IO
