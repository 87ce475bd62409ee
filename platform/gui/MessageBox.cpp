#include "platform/gui/MessageBox.h"

#include "platform/gui/Display.h"
#include "platform/gui/ModalParent.h"

#include <cstdio>
#include <gtk/gtk.h>

namespace Platform {

namespace {

void WriteToStandardError(const std::string& caption, const std::string& text)
{
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

// Runs a message dialog to its answer and lets GTK take it off the screen.
gint RunMessageDialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& caption,
                      const std::string& text)
{
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending())
    gtk_main_iteration();
  return response;
}

}  // namespace

void ShowErrorMessage(const std::string& text)
{
  const std::string caption = "Launcher.exe";
  WriteToStandardError(caption, text);
  if (OpenDisplay())
    RunMessageDialog(nullptr, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, caption, text);
}

void ShowMessage(const std::string& caption, const std::string& text)
{
  WriteToStandardError(caption, text);
  if (OpenDisplay())
    RunMessageDialog(ModalParent(), GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, caption, text);
}

bool AskYesNo(const std::string& caption, const std::string& text)
{
  WriteToStandardError(caption, text);
  if (!OpenDisplay())
    return false;
  return RunMessageDialog(ModalParent(), GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, caption, text) == GTK_RESPONSE_YES;
}

bool AskOkCancel(const std::string& caption, const std::string& text)
{
  WriteToStandardError(caption, text);
  if (!OpenDisplay())
    return false;
  return RunMessageDialog(ModalParent(), GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, caption, text) == GTK_RESPONSE_OK;
}

}  // namespace Platform
