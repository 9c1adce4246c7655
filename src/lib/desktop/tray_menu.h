#pragma once

#include <string_view>

#include "shell/application.h"
#include "shell/tray.h"
#include "support/result.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kMainTrayId = "main";

// The tray menu from TrayState and Updates: "open", separator, "new_chat",
// "new_decision" (only while `decisions` is on), separator, "update" (the
// restart text with every "{version}" replaced once an update is ready, else
// the check text), separator, "quit". Takes one lock at a time and none
// while the menu is assembled. UI thread.
Result<shell::Menu> build_tray_menu(shell::Application& app);

// Builds a new menu and sets it on the tray icon "main", as one task on the
// UI thread: a caller on another thread waits for it, holding no lock, so the
// menu set last is always built from the state read last. Without the icon
// nothing happens; a failed build writes "could not rebuild the tray menu: "
// and the error, and the old menu stays. Any thread.
void rebuild_tray_menu(shell::Application& app);

}  // namespace telv_desktop_lib
