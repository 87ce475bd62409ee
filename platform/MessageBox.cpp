#include "platform/MessageBox.h"

#include "platform/Display.h"

#include <cstdio>
#include <gtk/gtk.h>

namespace platform {

void ShowErrorMessage(const std::string& text)
{
  std::fprintf(stderr, "Launcher.exe: %s\n", text.c_str());
  std::fflush(stderr);
  if (!OpenDisplay())
    return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                             text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Launcher.exe");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending())
    gtk_main_iteration();
}

}  // namespace platform
