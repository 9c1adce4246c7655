/*
 * Routes tray icon clicks and tray menu choices to the main window, to a route of the hosted app,
 * to the update machinery or to exit; open_route resolves a path against the app's URL before
 * navigating.
 */
#include "desktop/tray_events.h"

#include <memory>
#include <mutex>

#include "desktop/app_path.h"
#include "desktop/main_window.h"
#include "update/update_check.h"
#include "update/updates.h"

namespace telv_desktop_lib {

void on_tray_icon_click(shell::Application& app, const shell::TrayIconEvent& event) {
  const auto* click = std::get_if<shell::TrayClick>(&event);
  // Only a left-button release counts; presses, other buttons and other icon events return here.
  if (click == nullptr || click->button != shell::MouseButton::kLeft ||
      click->state != shell::ButtonState::kUp) {
    return;
  }
  (void)show_main_window(app);
}

void on_tray_menu_event(shell::Application& app, const shell::TrayMenuEvent& event) {
  if (event.id == "open") {
    (void)show_main_window(app);
  } else if (event.id == "new_chat") {
    open_route(app, kChatRoute);
  } else if (event.id == "new_decision") {
    open_route(app, kNewDecisionRoute);
  } else if (event.id == "update") {
    // Decided by the state at the click, not by the text the menu shows.
    Updates& updates = app.state<Updates>();
    bool ready = false;
    {
      // The lock is held only to read the flag and is released before a restart or a check begins.
      std::lock_guard lock(updates.ready_version_lock);
      ready = updates.ready_version.has_value();
    }
    if (ready) app.restart();
    spawn_update_check(app);
  } else if (event.id == "quit") {
    app.exit(0);
  }
}

void open_route(shell::Application& app, std::string_view route) {
  const web::Url& base = lookup_app_url(app).url;
  // The route is parsed relative to the app's base URL, so a path such as kChatRoute keeps the
  // base's scheme and host.
  Result<web::Url> url = web::parse_url(route, &base);
  if (!url) return;
  std::shared_ptr<shell::Window> window = show_main_window(app);
  if (!window) return;
  (void)window->navigate(std::move(*url));
}

}  // namespace telv_desktop_lib
