#pragma once
// The window a modal dialog of the application belongs to: the active top-level window, else the first
// visible one; none when no window is open. Internal to the platform layer (it names a GTK type).
//
// Main thread only.

#include <gtk/gtk.h>

namespace Platform {

GtkWindow* ModalParent();

}  // namespace Platform
