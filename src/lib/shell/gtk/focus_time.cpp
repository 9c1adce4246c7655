// Kept apart: the X11 headers define macros (Status among them) that clash
// with the program's own names.
#include "shell/gtk/focus_time.h"

#include <gdk/gdkx.h>

namespace telv_desktop_lib::shell::gtk {

guint32 focus_time(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(gdk_window);
}

}  // namespace telv_desktop_lib::shell::gtk
