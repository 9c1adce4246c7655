#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/result.h"

namespace telv_desktop_lib::shell {

// One desktop notification as the program asks for it.
struct NotificationRecord {
  std::uint32_t id = 0;
  std::string title;
  std::optional<std::string> body;
  std::map<std::string, nlohmann::json> extra;  // given back with its actions
};

// "tap" is a click on the notification's body.
inline constexpr const char* kTapAction = "tap";

struct NotificationActionEvent {
  std::string action_id;
  std::optional<NotificationRecord> notification;  // when the platform still has it
};
using NotificationActionHandler = std::function<void(const NotificationActionEvent&)>;

// The platform's notification server.
class NotificationService {
 public:
  using ActionSink = std::function<void(NotificationActionEvent)>;
  virtual ~NotificationService() = default;

  // UI thread, once. `app_name` names the program to the server; `sink`
  // may be called on any thread.
  virtual Status start(const std::string& app_name, ActionSink sink) = 0;
  // UI thread.
  virtual Status show(const NotificationRecord& notification) = 0;
  // UI thread. Whether a notification server is there to show anything.
  virtual bool server_present() = 0;
};

}  // namespace telv_desktop_lib::shell
