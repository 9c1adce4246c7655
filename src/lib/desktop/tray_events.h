#pragma once

#include <string_view>

#include "shell/application.h"
#include "shell/tray.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kChatRoute = "/company-platform/chat";
inline constexpr std::string_view kNewDecisionRoute = "/company-platform/decisions/new";

// The tray icon's handler: the left button's release brings the main window
// to the front; every other pointer event is ignored. UI thread.
void on_tray_icon_click(shell::Application& app, const shell::TrayIconEvent& event);

// The tray menu's handler, by the chosen item's exact id: "open",
// "new_chat", "new_decision", "update" (restart into a ready update, else
// start a check the user asked for) and "quit" (exit code 0). UI thread.
void on_tray_menu_event(shell::Application& app, const shell::TrayMenuEvent& event);

// Brings the main window to the front on `route`, an absolute path of the
// hosted app; nothing when the route does not resolve or there is no window.
void open_route(shell::Application& app, std::string_view route);

}  // namespace telv_desktop_lib
