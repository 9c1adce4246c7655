/*
 * Passes menu changes on to the platform's tray icon, checking in debug builds that the call comes
 * from the UI thread.
 */
#include "shell/tray_icon.h"

#include <cassert>
#include <utility>

namespace telv_desktop_lib::shell {

TrayIcon::TrayIcon(std::string id, std::unique_ptr<BackendTray> platform, Backend& backend)
    : id_(std::move(id)), platform_(std::move(platform)), backend_(backend) {}

Status TrayIcon::set_menu(const Menu& menu) {
  assert(backend_.is_ui_thread());
  return platform_->set_menu(menu);
}

}  // namespace telv_desktop_lib::shell
