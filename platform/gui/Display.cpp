#include "platform/gui/Display.h"

#include <gtk/gtk.h>

namespace Platform {

bool OpenDisplay()
{
  static const bool opened = gtk_init_check(nullptr, nullptr);
  return opened;
}

}  // namespace Platform
