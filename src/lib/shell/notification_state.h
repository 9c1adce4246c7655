#pragma once

#include <mutex>
#include <vector>

#include "shell/notification_service.h"
#include "support/result.h"

namespace telv_desktop_lib::shell {

// The notification component's shared state (Application::state).
class NotificationState {
 public:
  explicit NotificationState(NotificationService& service) : service_(service) {}

  // Any thread. Handlers hear every action, in the order added, on the
  // component's own delivery thread.
  void add_action_handler(NotificationActionHandler handler);
  // UI thread. Gives the notification a fresh random id and shows it.
  Status show(NotificationRecord notification);

  // The delivery thread: calls each handler with the list's lock released.
  void deliver(const NotificationActionEvent& event);

 private:
  NotificationService& service_;
  std::mutex handlers_lock_;
  std::vector<NotificationActionHandler> handlers_;  // guarded by handlers_lock_
};

}  // namespace telv_desktop_lib::shell
