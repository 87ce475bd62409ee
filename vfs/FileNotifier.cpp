#include "vfs/FileNotifier.h"

#include "vfs/DiskFiles.h"
#include "vfs/VfsNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace NVFS {
namespace {

// Written files, attributes and file names: what the notifier's filter asks for.
constexpr uint32_t kWatchedEvents =
  IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr size_t kBatchBuffer = 32768;

// Never destroyed: file systems and archives may still be released while statics are torn down.
std::mutex& NotifierLock()
{
  static std::mutex* s_lock = new std::mutex;
  return *s_lock;
}

}  // namespace

struct FileNotifier::Shared {
  ~Shared()
  {
    ::close(m_inotify);
    ::close(m_destroy);
  }

  // Watches `relative` (a sub-folder of the watched folder, "" for itself) and every folder below it.
  // Files found in a folder that appeared after the watch began are changes the events did not carry.
  void Watch(const std::string& relative, bool reportFiles, std::vector<std::string>* found)
  {
    const std::string path = relative.empty() ? m_folder : m_folder + "/" + relative;
    const int watch = ::inotify_add_watch(m_inotify, path.c_str(), kWatchedEvents);
    if (watch < 0)
      return;
    m_folders[watch] = relative;
    for (const DiskListEntry& entry : ListFolder(path)) {
      const std::string name = relative.empty() ? entry.name : relative + "/" + entry.name;
      if (entry.isFolder && !entry.isLink)  // a linked folder may lead back up the tree
        Watch(name, reportFiles, found);
      else if (reportFiles)
        found->push_back(name);
    }
  }

  void Run()
  {
    alignas(inotify_event) char buffer[kBatchBuffer];
    for (;;) {
      pollfd waits[2] = {{m_inotify, POLLIN, 0}, {m_destroy, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0 && errno != EINTR)
        return;
      if (waits[1].revents)
        return;
      if (!waits[0].revents)
        continue;
      const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
      if (length <= 0)
        continue;
      std::vector<std::string> batch;
      for (ssize_t at = 0; at < length;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        Take(*event, &batch);
      }
      Publish(std::move(batch));
    }
  }

  void Take(const inotify_event& event, std::vector<std::string>* batch)
  {
    if (event.mask & IN_IGNORED) {
      m_folders.erase(event.wd);
      return;
    }
    const auto folder = m_folders.find(event.wd);
    if (folder == m_folders.end() || event.len == 0)
      return;
    const std::string name = folder->second.empty() ? std::string(event.name) : folder->second + "/" + event.name;
    if (!(event.mask & IN_ISDIR))
      batch->push_back(ToSlashes(name));
    else if (event.mask & (IN_CREATE | IN_MOVED_TO))
      Watch(name, true, batch);
  }

  void Publish(std::vector<std::string> batch)
  {
    if (batch.empty())
      return;
    std::lock_guard lock(NotifierLock());
    for (std::string& name : batch)
      if (std::find(m_changed.begin(), m_changed.end(), name) == m_changed.end())
        m_changed.push_back(std::move(name));
    m_changedFlag = true;
  }

  std::string m_folder;
  int m_inotify = -1;
  int m_destroy = -1;
  std::unordered_map<int, std::string> m_folders;  // watch -> folder relative to m_folder (thread only)
  std::vector<std::string> m_changed;               // under the notifier lock
  bool m_changedFlag = false;                       // under the notifier lock
};

FileNotifier::FileNotifier(std::string folder) : m_folder(std::move(folder))
{
  auto shared = std::make_shared<Shared>();
  shared->m_folder = m_folder.empty() ? "." : m_folder;
  while (shared->m_folder.size() > 1 && (shared->m_folder.back() == '/' || shared->m_folder.back() == '\\'))
    shared->m_folder.pop_back();
  shared->m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  shared->m_destroy = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared->m_inotify < 0 || shared->m_destroy < 0)
    return;
  shared->Watch("", false, nullptr);
  if (shared->m_folders.empty())
    return;  // the folder cannot be watched
  m_shared = shared;
  std::thread([shared] { shared->Run(); }).detach();
}

FileNotifier::~FileNotifier()
{
  if (m_shared) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_shared->m_destroy, &one, sizeof one);
  }
}

bool FileNotifier::TakeChanges(std::vector<std::string>* names)
{
  if (!m_shared)
    return false;
  std::lock_guard lock(NotifierLock());
  const bool any = !m_shared->m_changed.empty();
  if (names)
    std::move(m_shared->m_changed.begin(), m_shared->m_changed.end(), std::back_inserter(*names));
  m_shared->m_changed.clear();
  m_shared->m_changedFlag = false;
  return any;
}

bool FileNotifier::TestAndClearChanged()
{
  if (!m_shared)
    return false;
  std::lock_guard lock(NotifierLock());
  return std::exchange(m_shared->m_changedFlag, false);
}

}  // namespace NVFS
