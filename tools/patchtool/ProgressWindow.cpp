#include "tools/patchtool/ProgressWindow.h"

#include <gtk/gtk.h>

#include <thread>

namespace PatchTool {
namespace {
constexpr unsigned kTickMs = 100;
}

ProgressWindow::ProgressWindow()
{
  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(m_window), "Kestrel Realms update");
  gtk_window_set_default_size(GTK_WINDOW(m_window), 460, -1);
  gtk_container_set_border_width(GTK_CONTAINER(m_window), 12);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  m_entryLabel = gtk_label_new("Preparing the update");
  m_fileLabel = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(m_fileLabel), PANGO_ELLIPSIZE_MIDDLE);
  m_bar = gtk_progress_bar_new();
  m_versionLabel = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(m_versionLabel), TRUE);
  m_closeButton = gtk_button_new_with_label("Close");
  gtk_widget_set_no_show_all(m_closeButton, TRUE);
  for (GtkWidget* child : {m_entryLabel, m_fileLabel, m_bar, m_versionLabel, m_closeButton})
    gtk_box_pack_start(GTK_BOX(box), child, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(m_window), box);
  g_signal_connect(m_window, "destroy", G_CALLBACK(OnClosed), this);
  g_signal_connect_swapped(m_closeButton, "clicked", G_CALLBACK(gtk_widget_destroy), m_window);
}

ProgressWindow::~ProgressWindow()
{
  if (m_timeout)
    g_source_remove(m_timeout);
  if (m_window) {
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_widget_destroy(m_window);
  }
}

void ProgressWindow::Run(const std::function<void()>& work)
{
  gtk_widget_show_all(m_window);
  m_timeout = g_timeout_add(kTickMs, OnTick, this);
  std::thread worker(work);
  gtk_main();
  // The window may be closed by the user while the worker still runs: the update is finished regardless.
  worker.join();
}

int ProgressWindow::OnTick(void* self)
{
  auto* window = static_cast<ProgressWindow*>(self);
  Snapshot snapshot;
  {
    std::lock_guard<std::mutex> lock(window->m_lock);
    snapshot = window->m_snapshot;
  }
  window->Show(snapshot);
  if (!snapshot.m_finished)
    return G_SOURCE_CONTINUE;
  window->m_timeout = 0;
  if (snapshot.m_error.empty())
    gtk_main_quit();
  return G_SOURCE_REMOVE;
}

void ProgressWindow::OnClosed(GtkWidget*, void* self)
{
  static_cast<ProgressWindow*>(self)->m_window = nullptr;
  gtk_main_quit();
}

void ProgressWindow::Show(const Snapshot& snapshot)
{
  if (!m_window)
    return;
  gtk_label_set_text(GTK_LABEL(m_entryLabel), snapshot.m_entry.c_str());
  gtk_label_set_text(GTK_LABEL(m_fileLabel), snapshot.m_file.c_str());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar), snapshot.m_fraction);
  std::string status = snapshot.m_version.empty() ? "" : "The game is at version " + snapshot.m_version + ".";
  if (!snapshot.m_error.empty()) {
    status += (status.empty() ? "" : "\n") + std::string("The update failed: ") + snapshot.m_error;
    gtk_widget_show(m_closeButton);
  }
  gtk_label_set_text(GTK_LABEL(m_versionLabel), status.c_str());
}

void ProgressWindow::OnEntry(size_t index, size_t count, const std::string& version)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_snapshot.m_entry = "Update " + std::to_string(index + 1) + " of " + std::to_string(count) + ": version " + version;
  m_snapshot.m_fraction = 0;
}

void ProgressWindow::OnFile(const std::string&, const std::string& name, uint64_t done, uint64_t total)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_snapshot.m_file = name;
  m_snapshot.m_fraction = total ? double(done) / double(total) : 0;
}

void ProgressWindow::OnCommit(const std::string& version)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_snapshot.m_file = "Installing version " + version;
  m_snapshot.m_fraction = 1;
}

void ProgressWindow::OnVersionReached(const std::string& version)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_snapshot.m_version = version;
}

void ProgressWindow::OnFinished(const std::string& error)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_snapshot.m_finished = true;
  m_snapshot.m_error = error;
}

}  // namespace PatchTool
