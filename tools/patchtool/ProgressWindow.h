#pragma once
// The patch tool's small window: a title, the entry and the file being applied, a progress bar and the
// version reached. The application runs on a worker thread; its news land in a snapshot under a lock,
// and a 100 ms timeout of the main loop shows them. A successful run closes the window by itself; a failed
// one shows the reason until the user closes it.
//
// Threads: construct, Run and destroy on the main thread (GTK's); the IToolProgress operations are called
// by the worker.

#include "tools/patchtool/ToolProgress.h"

#include <functional>
#include <mutex>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace PatchTool {

class ProgressWindow : public IToolProgress {
public:
  ProgressWindow();
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the window, runs `work` on a worker thread and the main loop until the window is done with.
  void Run(const std::function<void()>& work);

  void OnEntry(size_t index, size_t count, const std::string& version) override;
  void OnFile(const std::string& patchFile, const std::string& name, uint64_t done, uint64_t total) override;
  void OnCommit(const std::string& version) override;
  void OnVersionReached(const std::string& version) override;
  void OnFinished(const std::string& error) override;

private:
  struct Snapshot {
    std::string m_entry;
    std::string m_file;
    double m_fraction = 0;
    std::string m_version;
    bool m_finished = false;
    std::string m_error;
  };

  static int OnTick(void* self);
  static void OnClosed(GtkWidget* widget, void* self);
  void Show(const Snapshot& snapshot);

  std::mutex m_lock;
  Snapshot m_snapshot;  // guarded by m_lock
  unsigned m_timeout = 0;
  GtkWidget* m_window = nullptr;
  GtkWidget* m_entryLabel = nullptr;
  GtkWidget* m_fileLabel = nullptr;
  GtkWidget* m_bar = nullptr;
  GtkWidget* m_versionLabel = nullptr;
  GtkWidget* m_closeButton = nullptr;
};

}  // namespace PatchTool
