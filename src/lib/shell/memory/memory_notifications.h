#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/notification_service.h"

namespace telv_desktop_lib::shell::memory {

// The notification server the unit tests drive. Logs each request in order
// as "show <title>[ body=<body>][ <key>=<json>]..." and fails a request by
// its name ("start", "show").
class MemoryNotifications final : public NotificationService {
 public:
  Status start(const std::string& app_name, ActionSink sink) override;
  Status show(const NotificationRecord& notification) override;
  bool server_present() override;

  // The test's side; any thread.
  void fail(std::string request, std::string error);
  void set_server_present(bool present);
  std::vector<std::string> log() const;
  std::vector<NotificationRecord> shown() const;
  void clear_log();
  // Reports an action from a thread of its own, as a platform would, and
  // waits until it has been handed on.
  void report_action(NotificationActionEvent event);

 private:
  mutable std::mutex lock_;
  ActionSink sink_;
  std::map<std::string, std::string> failures_;
  std::vector<std::string> log_;
  std::vector<NotificationRecord> shown_;
  bool server_present_ = true;
};

}  // namespace telv_desktop_lib::shell::memory
