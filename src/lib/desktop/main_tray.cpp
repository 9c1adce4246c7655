/*
 * Assembles the options of the main tray icon and asks the application to create it with the tray
 * click and menu handlers.
 */
#include "desktop/main_tray.h"

#include <utility>

#include "config/embedded_data.h"
#include "desktop/tray_events.h"
#include "desktop/tray_menu.h"
#include "shell/tray_image.h"

namespace telv_desktop_lib {

Status create_main_tray(shell::Application& app) {
  shell::TrayOptions options;
  options.id = std::string(kMainTrayId);
  // The image was decoded when the program was built.
  Result<shell::TrayImage> image =
      shell::to_tray_image({embedded::kTrayIconRgba.begin(), embedded::kTrayIconRgba.end()},
                           embedded::kTrayIconRgbaWidth, embedded::kTrayIconRgbaHeight);
  // A failed conversion leaves the icon without an image instead of failing the tray.
  if (image) options.image = std::move(*image);
  options.tooltip = "telv";
  options.icon_as_template = true;
  // The menu is built before the icon, so a menu error returns before any tray icon exists.
  Result<shell::Menu> menu = build_tray_menu(app);
  if (!menu) return menu.error();
  options.menu = std::move(*menu);
  options.menu_on_left_click = false;
  Result<std::shared_ptr<shell::TrayIcon>> tray =
      app.create_tray_icon(std::move(options), on_tray_icon_click, on_tray_menu_event);
  if (!tray) return tray.error();
  return {};
}

}  // namespace telv_desktop_lib
