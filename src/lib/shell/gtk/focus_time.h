#pragma once

#include <gtk/gtk.h>

namespace telv_desktop_lib::shell::gtk {

// A time stamp for presenting `window` outside any user event: the X server's
// current time on X11 (so the window manager grants the focus), else none.
guint32 focus_time(GtkWidget* window);

}  // namespace telv_desktop_lib::shell::gtk
