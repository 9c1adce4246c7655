#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/tray_image.h"

namespace telv_desktop_lib::shell::gtk {

// A new pixbuf holding a copy of `image`'s pixels.
GdkPixbuf* tray_pixbuf(const TrayImage& image);

}  // namespace telv_desktop_lib::shell::gtk
