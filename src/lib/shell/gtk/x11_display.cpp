// Kept apart: the X11 headers define macros (Status among them) that clash
// with the program's own names.
#include "shell/gtk/x11_display.h"

#include <gdk/gdkx.h>

namespace telv_desktop_lib::shell::gtk {

bool on_x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

}  // namespace telv_desktop_lib::shell::gtk
