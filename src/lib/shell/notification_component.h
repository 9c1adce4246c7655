#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "shell/component.h"
#include "shell/notification_service.h"
#include "shell/notification_state.h"

namespace telv_desktop_lib::shell {

// The platform component "notification": shows desktop notifications
// through a NotificationService, registers NotificationState and hands every
// action to its handlers on a thread of its own, so that a handler never
// runs on the UI thread. Pages may ask `is_permission_granted`.
class NotificationComponent final : public Component {
 public:
  explicit NotificationComponent(std::unique_ptr<NotificationService> service);
  ~NotificationComponent() override;

  std::string_view name() const override { return "notification"; }
  Status setup(Application& app) override;
  bool has_command(std::string_view command) const override;
  void handle_command(Application& app, CommandCall& call) override;
  std::string page_script() const override;
  void on_exit(Application& app) override;

 private:
  void enqueue(NotificationActionEvent event);
  void deliver_actions();
  void stop_delivery();

  std::unique_ptr<NotificationService> service_;
  NotificationState* state_ = nullptr;

  std::mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::deque<NotificationActionEvent> queue_;  // guarded by queue_lock_
  bool stopping_ = false;                      // guarded by queue_lock_
  std::thread delivery_;
};

}  // namespace telv_desktop_lib::shell
