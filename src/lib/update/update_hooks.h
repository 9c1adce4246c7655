#pragma once

#include <functional>
#include <string>

#include "shell/application.h"
#include "support/result.h"

namespace telv_desktop_lib {

struct UpdateNotification {
  std::string title;
  std::string body;
};

// What the update check needs from the layers above it, handed in by the
// setup step as shared state. A missing member does nothing.
struct UpdateHooks {
  std::function<void(shell::Application&)> show_main_window;
  // Takes `Updates`' lock itself; called with no lock held.
  std::function<void(shell::Application&)> rebuild_tray_menu;
  std::function<Status(shell::Application&, const UpdateNotification&)> show_notification;
};

}  // namespace telv_desktop_lib
