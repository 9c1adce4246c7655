#pragma once

namespace telv_desktop_lib::shell::gtk {

// Whether GTK's display is an X server: XEmbed trays exist only there.
bool on_x11_display();

}  // namespace telv_desktop_lib::shell::gtk
