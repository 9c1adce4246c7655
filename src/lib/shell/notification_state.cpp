/*
 * Keeps the handler list shared between any thread that adds handlers and the delivery thread that
 * calls them, and gives each shown notification a nonzero random id.
 */
#include "shell/notification_state.h"

#include <random>
#include <utility>

namespace telv_desktop_lib::shell {

void NotificationState::add_action_handler(NotificationActionHandler handler) {
  std::lock_guard lock(handlers_lock_);
  handlers_.push_back(std::move(handler));
}

Status NotificationState::show(NotificationRecord notification) {
  // Each thread has its own generator, seeded once from the system's random device.
  static thread_local std::mt19937 ids{std::random_device{}()};
  // Zero asks a notification server to pick the id itself.
  do notification.id = static_cast<std::uint32_t>(ids());
  while (notification.id == 0);
  return service_.show(notification);
}

void NotificationState::deliver(const NotificationActionEvent& event) {
  std::vector<NotificationActionHandler> handlers;
  {
    std::lock_guard lock(handlers_lock_);
    // Handlers are called on a copy, so a handler may add handlers without deadlock; one added
    // during delivery first hears the next event.
    handlers = handlers_;
  }
  for (const auto& handler : handlers) handler(event);
}

}  // namespace telv_desktop_lib::shell
