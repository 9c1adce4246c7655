#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/application.h"
#include "shell/notification_service.h"

namespace telv_desktop_lib {

// The notification component's action handler, on the component's thread:
// a "tap" posts open_path_in_main_window to the UI thread with the
// notification's extra value "path" when that is a JSON string. It holds
// the application weakly, so that the component's handler list does not
// keep the application alive.
void on_notification_action(const std::weak_ptr<shell::Application>& app,
                            const shell::NotificationActionEvent& event);

// Brings the main window to the front and, when `path` is an in-app path,
// loads it there. UI thread.
void open_path_in_main_window(shell::Application& app, std::optional<std::string> path);

}  // namespace telv_desktop_lib
