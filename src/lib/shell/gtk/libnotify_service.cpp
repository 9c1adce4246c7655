/*
 * Shows notifications through libnotify and reports clicks back to a sink. start silences
 * libnotify's log domain, initialises the library and watches the notification server's bus name
 * to keep server_present_ current. show keeps each displayed notification in shown_ together with
 * its record, holding libnotify's reference until the closed signal drops it; action callbacks
 * look the record up there. Only the body is escaped, and only when the server announces body
 * markup.
 */
#include "shell/gtk/libnotify_service.h"

#include <utility>

namespace telv_desktop_lib::shell::gtk {
namespace {

constexpr const char* kServerName = "org.freedesktop.Notifications";

// Queried again on each show rather than cached; the returned list and its strings are freed here.
bool server_takes_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* cap = caps; cap != nullptr; cap = cap->next) {
    if (g_strcmp0(static_cast<const char*>(cap->data), "body-markup") == 0) markup = true;
  }
  g_list_free_full(caps, g_free);
  return markup;
}

// The characters a markup-reading server would take for markup.
std::string escape_markup(const std::string& text) {
  // For example, "a<b & c" becomes "a&lt;b &amp; c".
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void drop_log_line(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

LibnotifyService::~LibnotifyService() {
  if (watch_ != 0) g_bus_unwatch_name(watch_);
  // Each notification still held loses the handlers that point at this object, then the reference
  // taken in show.
  for (auto& [notification, record] : shown_) {
    g_signal_handlers_disconnect_by_data(notification, this);
    g_object_unref(notification);
  }
}

Status LibnotifyService::start(const std::string& app_name, ActionSink sink) {
  sink_ = std::move(sink);
  // Standard error carries the program's own lines only; libnotify's
  // failures reach the caller as errors all the same.
  g_log_set_handler(
      "libnotify",
      static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                  G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
      &drop_log_line, nullptr);
  if (!notify_init(app_name.c_str())) return make_error("libnotify could not start");
  watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kServerName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                            &LibnotifyService::on_server_appeared,
                            &LibnotifyService::on_server_vanished, this, nullptr);
  return {};
}

Status LibnotifyService::show(const NotificationRecord& record) {
  std::optional<std::string> body = record.body;
  // The copy keeps the record's original body for the action events.
  if (body && server_takes_markup()) body = escape_markup(*body);
  NotifyNotification* notification =
      notify_notification_new(record.title.c_str(), body ? body->c_str() : nullptr, nullptr);
  // Registered with this object as data; on_action renames it to kTapAction.
  notify_notification_add_action(notification, "default", "Open", &LibnotifyService::on_action,
                                 this, nullptr);
  g_signal_connect(notification, "closed", G_CALLBACK(&LibnotifyService::on_closed), this);
  GError* error = nullptr;
  // On failure the notification is never stored: its handlers are disconnected and its only
  // reference dropped.
  if (!notify_notification_show(notification, &error)) {
    Error failure = make_error(error != nullptr ? error->message : "the notification was refused");
    if (error != nullptr) g_error_free(error);
    g_signal_handlers_disconnect_by_data(notification, this);
    g_object_unref(notification);
    return failure;
  }
  shown_.emplace(notification, record);
  return {};
}

void LibnotifyService::on_action(NotifyNotification* notification, char* action, gpointer data) {
  auto* self = static_cast<LibnotifyService*>(data);
  NotificationActionEvent event;
  event.action_id = g_strcmp0(action, "default") == 0 ? kTapAction : action;
  if (auto it = self->shown_.find(notification); it != self->shown_.end()) {
    // A notification not found in shown_ still yields an event, with a default-constructed record.
    event.notification = it->second;
  }
  if (self->sink_) self->sink_(std::move(event));
}

void LibnotifyService::on_closed(NotifyNotification* notification, gpointer data) {
  auto* self = static_cast<LibnotifyService*>(data);
  auto it = self->shown_.find(notification);
  // Closed signals for notifications no longer tracked are ignored, so the reference is released
  // once.
  if (it == self->shown_.end()) return;
  self->shown_.erase(it);
  g_signal_handlers_disconnect_by_data(notification, self);
  g_object_unref(notification);
}

void LibnotifyService::on_server_appeared(GDBusConnection*, const char*, const char*,
                                          gpointer data) {
  static_cast<LibnotifyService*>(data)->server_present_ = true;
}

void LibnotifyService::on_server_vanished(GDBusConnection*, const char*, gpointer data) {
  static_cast<LibnotifyService*>(data)->server_present_ = false;
}

}  // namespace telv_desktop_lib::shell::gtk
