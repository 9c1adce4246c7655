#pragma once

namespace telv_desktop_lib::shell::gtk {

// With GDK's GL off by choice, WebKit warns that GTK failed to initialise GL
// as it makes a view. That reports no failure, and standard error carries the
// program's own lines only: from now on this one warning is dropped and every
// other log message is written as GLib would. Call once, on the UI thread,
// before gtk_init.
void drop_no_gtk_gl_warning();

}  // namespace telv_desktop_lib::shell::gtk
