#include "platform/gui/ModalParent.h"

namespace Platform {

GtkWindow* ModalParent()
{
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  GtkWindow* visible = nullptr;
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(window)))
      continue;
    if (gtk_window_is_active(window))
      active = window;
    if (!visible)
      visible = window;
  }
  g_list_free(windows);
  return active ? active : visible;
}

}  // namespace Platform
