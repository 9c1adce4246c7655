#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/tray_image.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

// A plain text item: enabled, no accelerator, no check mark, no icon.
struct MenuItem {
  std::string id;
  std::string text;  // shown literally: no mnemonics
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};
struct MenuSeparator {
  friend bool operator==(const MenuSeparator&, const MenuSeparator&) = default;
};
using MenuEntry = std::variant<MenuItem, MenuSeparator>;

// A flat menu, assembled by the backend (Backend::create_menu).
struct Menu {
  std::vector<MenuEntry> entries;
  friend bool operator==(const Menu&, const Menu&) = default;
};

enum class MouseButton { kLeft, kRight, kMiddle };
enum class ButtonState { kDown, kUp };

// Pointer events on the tray icon.
struct TrayClick {
  MouseButton button;
  ButtonState state;
};
struct TrayDoubleClick {
  MouseButton button;
};
struct TrayPointerEnter {};
struct TrayPointerMove {};
struct TrayPointerLeave {};
using TrayIconEvent =
    std::variant<TrayClick, TrayDoubleClick, TrayPointerEnter, TrayPointerMove, TrayPointerLeave>;

// An item of the tray's menu was chosen.
struct TrayMenuEvent {
  std::string id;
};

struct TrayOptions {
  std::string id;
  std::optional<TrayImage> image;  // none: the icon has no image
  std::string tooltip;
  bool icon_as_template = false;  // no effect on this platform
  Menu menu;
  bool menu_on_left_click = true;
};

// Where the backend delivers a tray icon's events, on the UI thread.
struct TraySinks {
  std::function<void(const TrayIconEvent&)> on_icon;
  std::function<void(const TrayMenuEvent&)> on_menu;
};

// One icon in the system tray. UI thread only.
class BackendTray {
 public:
  virtual ~BackendTray() = default;
  // Replaces the whole menu.
  virtual Status set_menu(const Menu& menu) = 0;
};

}  // namespace telv_desktop_lib::shell
