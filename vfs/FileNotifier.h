#pragma once
// FileNotifier: watches a folder and its whole subtree for files written, changed in their attributes,
// created, deleted or renamed, on a thread of its own (inotify stands for ReadDirectoryChangesW; a watch
// is added for every sub-folder, including those created later).
//
// Changed names collect until they are taken: each batch adds its distinct names to those not taken yet.
// Destroying the notifier signals its own destroy event (one per notifier, so it wakes no other
// notifier's thread) and does not wait: the thread ends on its own with everything it uses.
//
// Threads: the operations may be called from any thread; the collected names are guarded by the
// process-wide notifier lock.

#include "vfs/IVFS.h"

#include <memory>
#include <string>
#include <vector>

namespace NVFS {

class FileNotifier : public IFileNotifier {
public:
  explicit FileNotifier(std::string folder);
  ~FileNotifier() override;

  // False when the folder could not be watched: nothing will ever change then.
  bool IsWatching() const { return m_shared != nullptr; }

  bool TakeChanges(std::vector<std::string>* names) override;
  bool TestAndClearChanged() override;
  const std::string& GetFolder() const override { return m_folder; }

private:
  struct Shared;

  std::string m_folder;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace NVFS
