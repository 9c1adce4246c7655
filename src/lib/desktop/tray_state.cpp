/*
 * The English defaults for the six tray texts, with "{version}" left for the menu to fill in with
 * the ready version.
 */
#include "desktop/tray_state.h"

namespace telv_desktop_lib {

TrayLabels default_tray_labels() {
  return TrayLabels{
      .open = "Open telv",
      .new_chat = "New Chat",
      .new_decision = "New Decision",
      .check_updates = "Check for Updates\u2026",
      .restart_to_update = "Restart to Update to {version}",
      .quit = "Quit telv",
  };
}

}  // namespace telv_desktop_lib
