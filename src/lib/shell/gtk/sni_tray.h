#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <string>

#include "shell/tray.h"

namespace telv_desktop_lib::shell::gtk {

// A StatusNotifierItem of our own on the session bus, with its menu served
// through dbusmenu, for hosts that run a StatusNotifierWatcher. The host
// opens the menu itself; Activate is a release of the left button.
// UI thread only.
class SniTray final : public BackendTray {
 public:
  SniTray(GDBusConnection* bus, const TrayOptions& options, TraySinks sinks);
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  Status set_menu(const Menu& menu) override;

  // Whether a StatusNotifierWatcher is on `bus` to show an item.
  static bool watcher_present(GDBusConnection* bus);

 private:
  static void on_method(GDBusConnection* bus, const char* sender, const char* path,
                        const char* interface, const char* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection* bus, const char* sender, const char* path,
                               const char* interface, const char* property, GError** error,
                               gpointer self);
  static void on_name_acquired(GDBusConnection* bus, const char* name, gpointer self);

  GDBusConnection* bus_;
  std::string bus_name_;
  guint object_id_ = 0;
  guint name_id_ = 0;
  DbusmenuServer* menu_server_ = nullptr;
  GVariant* pixmap_ = nullptr;  // a(iiay), ARGB in network byte order
  std::string tooltip_;
  TraySinks sinks_;
};

}  // namespace telv_desktop_lib::shell::gtk
