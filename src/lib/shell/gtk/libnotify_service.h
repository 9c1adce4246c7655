#pragma once

#include <libnotify/notify.h>

#include <map>

#include "shell/notification_service.h"

namespace telv_desktop_lib::shell::gtk {

// Desktop notifications through libnotify. A click on a notification's body
// is its "default" action, reported as "tap". UI thread only.
class LibnotifyService final : public NotificationService {
 public:
  LibnotifyService() = default;
  ~LibnotifyService() override;
  LibnotifyService(const LibnotifyService&) = delete;
  LibnotifyService& operator=(const LibnotifyService&) = delete;

  Status start(const std::string& app_name, ActionSink sink) override;
  Status show(const NotificationRecord& notification) override;
  bool server_present() override { return server_present_; }

 private:
  static void on_action(NotifyNotification* notification, char* action, gpointer self);
  static void on_closed(NotifyNotification* notification, gpointer self);
  static void on_server_appeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void on_server_vanished(GDBusConnection*, const char*, gpointer self);

  ActionSink sink_;
  guint watch_ = 0;
  bool server_present_ = false;
  // Each shown notification stays referenced until the server closes it:
  // libnotify reports no action for one that is gone.
  std::map<NotifyNotification*, NotificationRecord> shown_;
};

}  // namespace telv_desktop_lib::shell::gtk
