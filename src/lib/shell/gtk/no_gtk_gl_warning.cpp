/*
 * Installs a process-wide structured log writer that swallows one known GL warning by its message
 * prefix and passes every other record to GLib's default writer.
 */
#include "shell/gtk/no_gtk_gl_warning.h"

#include <glib.h>

#include <cstring>

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kNoGtkGl =
    "Disabled hardware acceleration because GTK failed to initialize GL";

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count,
                           gpointer data) {
  for (gsize i = 0; i < count; ++i) {
    // Only nul-terminated MESSAGE fields, marked by a negative length, are compared as text.
    if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0 &&
        g_str_has_prefix(static_cast<const char*>(fields[i].value), kNoGtkGl)) {
      return G_LOG_WRITER_HANDLED;
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void drop_no_gtk_gl_warning() { g_log_set_writer_func(&write_log, nullptr, nullptr); }

}  // namespace telv_desktop_lib::shell::gtk
