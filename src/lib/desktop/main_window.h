#pragma once

#include <memory>
#include <string_view>

#include "shell/application.h"
#include "shell/window.h"
#include "shell/window_event.h"

namespace telv_desktop_lib {

inline constexpr std::string_view kMainWindowLabel = "main";

// Un-minimises, shows and focuses the window "main", ignoring failures, and
// gives it back; none when it does not exist. Any thread.
std::shared_ptr<shell::Window> show_main_window(shell::Application& app);

// Window-event handler: a close request of "main" hides it instead. UI thread.
void on_main_window_close(shell::Window& window, shell::WindowEvent& event);

}  // namespace telv_desktop_lib
