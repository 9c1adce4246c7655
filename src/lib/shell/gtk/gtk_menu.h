#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/tray.h"

namespace telv_desktop_lib::shell::gtk {

// A GtkMenu of `menu`'s entries with literal labels; `on_chosen` hears the
// chosen item's id. The caller owns the returned floating-free reference.
GtkWidget* build_gtk_menu(const Menu& menu, std::function<void(const std::string&)> on_chosen);

}  // namespace telv_desktop_lib::shell::gtk
