#pragma once

#include <webkit2/webkit2.h>

namespace telv_desktop_lib::shell::gtk {

// Adds `source` to run at document start in `frames`, in the page's own world
// when `world` is null, else in that isolated world.
void add_document_start_script(WebKitUserContentManager* manager, const char* source,
                               const char* world, WebKitUserContentInjectedFrames frames);

}  // namespace telv_desktop_lib::shell::gtk
