#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace telv_desktop_lib {

// The update manager's shared state, read by the tray menu and the page
// commands. Never lock `ready_version_lock` together with `TrayState`'s lock.
struct Updates {
  std::mutex ready_version_lock;
  // An installed update waiting for a restart; set once, never cleared.
  std::optional<std::string> ready_version;  // guarded by ready_version_lock
  std::atomic<bool> checking{false};         // a check is running
  std::atomic<bool> report_pending{false};   // a user asked while one ran
};

}  // namespace telv_desktop_lib
