/*
 * Raises the main window and turns its close button into hiding, so the window and its page stay
 * alive.
 */
#include "desktop/main_window.h"

namespace telv_desktop_lib {

std::shared_ptr<shell::Window> show_main_window(shell::Application& app) {
  std::shared_ptr<shell::Window> window = app.webview_window(kMainWindowLabel);
  if (!window) return nullptr;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
  return window;
}

void on_main_window_close(shell::Window& window, shell::WindowEvent& event) {
  auto* close = std::get_if<shell::CloseRequested>(&event);
  // Other events and other windows pass through unchanged.
  if (close == nullptr || window.label() != kMainWindowLabel) return;
  close->prevent_close();
  (void)window.hide();
}

}  // namespace telv_desktop_lib
