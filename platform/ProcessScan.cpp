#include "platform/ProcessScan.h"

#include "platform/Process.h"

#include <cstdlib>

namespace Platform {

std::string ScannedProcess::Executable() const
{
  return ProcessExecutablePath(m_pid);
}

ProcessScan::ProcessScan() : m_folder(::opendir("/proc")) {}

void ProcessScan::Iterator::Advance()
{
  while (m_folder) {
    const dirent* entry = ::readdir(m_folder);
    if (!entry) {
      m_folder = nullptr;
      return;
    }
    // The other entries of /proc ("self", "sys", ...) are not processes.
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid > 0 && *end == 0) {
      m_current = ScannedProcess(pid_t(pid));
      return;
    }
  }
}

}  // namespace Platform
