#pragma once
// The processes this one can see: the Linux counterpart of a process snapshot. One walk of /proc serves
// every question about other processes (which run a program, which hold or map a file):
//
//   for (const Platform::ScannedProcess& process : Platform::ProcessScan())
//     if (process.Executable() == path) ...
//
// A scan reads /proc as it goes: a process that starts or ends meanwhile may or may not be seen, and one
// seen may be gone by the time its details are read (they then read empty). Processes of other users are
// listed, but /proc hides most of their details.
//
// Any thread; one scan belongs to one thread.

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

namespace Platform {

// One process of a scan.
class ScannedProcess {
public:
  explicit ScannedProcess(pid_t pid = 0) : m_pid(pid) {}

  pid_t Pid() const { return m_pid; }
  // Its folder in /proc ("/proc/<pid>"), for what else the caller reads there.
  std::string ProcFolder() const { return "/proc/" + std::to_string(m_pid); }
  // The full path of its program (/proc/<pid>/exe); empty when it has ended or is not ours to see.
  std::string Executable() const;

private:
  pid_t m_pid;
};

class ProcessScan {
public:
  class Iterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ScannedProcess;
    using difference_type = std::ptrdiff_t;
    using pointer = const ScannedProcess*;
    using reference = const ScannedProcess&;

    Iterator() = default;
    explicit Iterator(DIR* folder) : m_folder(folder) { Advance(); }

    reference operator*() const { return m_current; }
    pointer operator->() const { return &m_current; }
    Iterator& operator++()
    {
      Advance();
      return *this;
    }
    // Only the end compares equal to the end.
    bool operator==(const Iterator& other) const { return m_folder == other.m_folder; }

  private:
    // The next numeric entry of /proc; the end once there is none.
    void Advance();

    DIR* m_folder = nullptr;
    ScannedProcess m_current;
  };

  // Opens /proc; a scan that cannot open it lists nothing.
  ProcessScan();

  Iterator begin() { return Iterator(m_folder.get()); }
  Iterator end() { return Iterator(); }

private:
  struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
  };
  std::unique_ptr<DIR, CloseFolder> m_folder;
};

}  // namespace Platform
