#pragma once

#include <gtk/gtk.h>

#include "shell/tray.h"

namespace telv_desktop_lib::shell::gtk {

// A tray icon for XEmbed system trays (GtkStatusIcon), on X11 where no
// StatusNotifierWatcher is on the session bus. UI thread only.
class StatusIconTray final : public BackendTray {
 public:
  StatusIconTray(const TrayOptions& options, TraySinks sinks);
  ~StatusIconTray() override;
  StatusIconTray(const StatusIconTray&) = delete;
  StatusIconTray& operator=(const StatusIconTray&) = delete;

  Status set_menu(const Menu& menu) override;

 private:
  static gboolean on_press(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);
  static gboolean on_release(GtkStatusIcon* icon, GdkEventButton* event, gpointer self);

  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
  TraySinks sinks_;
  bool menu_on_left_click_;
};

}  // namespace telv_desktop_lib::shell::gtk
