#pragma once

#include <webkit2/webkit2.h>

namespace telv_desktop_lib::shell::gtk {

// Adds `source` to run at document start in the top frame only, in the page's
// own world when `world` is null, else in that isolated world.
void add_top_frame_script(WebKitUserContentManager* manager, const char* source, const char* world);

}  // namespace telv_desktop_lib::shell::gtk
