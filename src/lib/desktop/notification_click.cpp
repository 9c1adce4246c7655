/*
 * Bridges a tapped notification to the UI: the action handler reads the stored path on the
 * notification thread, then posts open_path_in_main_window, which raises the main window and loads
 * the path when it maps to an in-app URL.
 */
#include "desktop/notification_click.h"

#include <utility>

#include "desktop/app_path.h"
#include "desktop/main_window.h"

namespace telv_desktop_lib {

void on_notification_action(const std::weak_ptr<shell::Application>& app,
                            const shell::NotificationActionEvent& event) {
  if (event.action_id != shell::kTapAction) return;
  std::optional<std::string> path;
  if (event.notification) {
    const auto& extra = event.notification->extra;
    if (auto it = extra.find("path"); it != extra.end() && it->second.is_string()) {
      path = it->second.get<std::string>();
    }
  }
  // Locking yields a strong reference that the posted task holds, keeping the application alive
  // until the task runs.
  std::shared_ptr<shell::Application> running = app.lock();
  if (!running) return;
  // A refused post (the loop has ended) drops the task silently.
  (void)running->post_to_ui([app = running, path = std::move(path)]() mutable {
    open_path_in_main_window(*app, std::move(path));
  });
}

void open_path_in_main_window(shell::Application& app, std::optional<std::string> path) {
  std::shared_ptr<shell::Window> window = show_main_window(app);
  if (!window || !path) return;
  std::optional<web::Url> url = app_path_url(app, *path);
  if (!url) return;
  (void)window->navigate(std::move(*url));
}

}  // namespace telv_desktop_lib
