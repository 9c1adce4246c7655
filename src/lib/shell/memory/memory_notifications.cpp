/*
 * An in-memory notification server that logs each request under one lock. A failure set through
 * `fail` under a request's name makes that request return the error after it has been logged.
 * Successful shows are kept as records. `report_action` passes an event to the sink that a
 * successful `start` stored.
 */
#include "shell/memory/memory_notifications.h"

#include <thread>
#include <utility>

namespace telv_desktop_lib::shell::memory {

Status MemoryNotifications::start(const std::string& app_name, ActionSink sink) {
  std::lock_guard lock(lock_);
  log_.push_back("start " + app_name);
  // A failed start is still logged but keeps no sink, so later reported actions are dropped.
  if (auto it = failures_.find("start"); it != failures_.end()) return make_error(it->second);
  sink_ = std::move(sink);
  return {};
}

Status MemoryNotifications::show(const NotificationRecord& notification) {
  std::string line = "show " + notification.title;
  if (notification.body) line += " body=" + *notification.body;
  // Extra values are written as JSON in key order, e.g. an extra of {"n": 3} adds " n=3".
  for (const auto& [key, value] : notification.extra) line += " " + key + "=" + value.dump();
  std::lock_guard lock(lock_);
  log_.push_back(std::move(line));
  // A failed show stays in the log but is not added to `shown_`.
  if (auto it = failures_.find("show"); it != failures_.end()) return make_error(it->second);
  shown_.push_back(notification);
  return {};
}

bool MemoryNotifications::server_present() {
  std::lock_guard lock(lock_);
  return server_present_;
}

void MemoryNotifications::fail(std::string request, std::string error) {
  std::lock_guard lock(lock_);
  failures_[std::move(request)] = std::move(error);
}

void MemoryNotifications::set_server_present(bool present) {
  std::lock_guard lock(lock_);
  server_present_ = present;
}

std::vector<std::string> MemoryNotifications::log() const {
  std::lock_guard lock(lock_);
  return log_;
}

void MemoryNotifications::clear_log() {
  std::lock_guard lock(lock_);
  log_.clear();
  // Clearing the log also forgets the shown records.
  shown_.clear();
}

std::vector<NotificationRecord> MemoryNotifications::shown() const {
  std::lock_guard lock(lock_);
  return shown_;
}

void MemoryNotifications::report_action(NotificationActionEvent event) {
  ActionSink sink;
  {
    std::lock_guard lock(lock_);
    // The sink is copied under the lock and called outside it, so it may call back into this
    // object without deadlock.
    sink = sink_;
  }
  if (!sink) return;
  std::thread([&] { sink(std::move(event)); }).join();
}

}  // namespace telv_desktop_lib::shell::memory
