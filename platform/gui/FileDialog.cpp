#include "platform/gui/FileDialog.h"

#include "platform/gui/Display.h"
#include "platform/gui/ModalParent.h"

#include <gtk/gtk.h>

namespace Platform {

std::optional<std::string> ChooseExistingFile(const OpenFileRequest& request)
{
  if (!OpenDisplay())
    return std::nullopt;
  // The open action lets only existing files be accepted; the filter is the only one offered.
  GtkWidget* dialog = gtk_file_chooser_dialog_new(request.m_title.c_str(), ModalParent(), GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.m_filterName.c_str());
  gtk_file_filter_add_pattern(filter, request.m_filterPattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // the chooser takes the reference

  std::optional<std::string> chosen;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending())
    gtk_main_iteration();
  return chosen;
}

}  // namespace Platform
