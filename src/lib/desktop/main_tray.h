#pragma once

#include "shell/application.h"
#include "support/result.h"

namespace telv_desktop_lib {

// Puts the tray icon "main" in the tray: the built-in image (none when the
// tray cannot take it), the tooltip "telv", the first menu and the icon and
// menu handlers; the menu opens on the right button only. A failed menu or
// icon is the answer. UI thread, once.
Status create_main_tray(shell::Application& app);

}  // namespace telv_desktop_lib
