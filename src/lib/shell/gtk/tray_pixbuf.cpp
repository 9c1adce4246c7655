/*
 * Wraps a tray image's RGBA bytes, 8 bits per channel with alpha and a stride of width times four,
 * in a new GdkPixbuf.
 */
#include "shell/gtk/tray_pixbuf.h"

namespace telv_desktop_lib::shell::gtk {

GdkPixbuf* tray_pixbuf(const TrayImage& image) {
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  // g_bytes_new copied the pixels, and the pixbuf keeps its own reference to them.
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace telv_desktop_lib::shell::gtk
