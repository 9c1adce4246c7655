/*
 * Serves the page's five commands through one name table: each handler reads its arguments with
 * CommandArgs and rejects the call with the reader's message on the first bad one. It then acts on
 * the main window, the notification state, the tray state or the update state, and resolves with
 * null or, for update_ready, the waiting version.
 */
#include "desktop/page_commands.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "desktop/app_path.h"
#include "desktop/main_window.h"
#include "desktop/page_command_args.h"
#include "desktop/page_text.h"
#include "desktop/tray_menu.h"
#include "desktop/tray_state.h"
#include "shell/notification_state.h"
#include "update/updates.h"

namespace telv_desktop_lib {

namespace {

void notify(shell::Application& app, shell::CommandCall& call) {
  const CommandArgs args(call.name(), call.args());
  Result<std::string> title = args.text("title");
  if (!title) return call.reject(title.error().message);
  Result<std::string> body = args.text("body");
  if (!body) return call.reject(body.error().message);
  Result<std::optional<std::string>> path = args.optional_text("path");
  if (!path) return call.reject(path.error().message);

  // The user is looking at the app already; a failed question counts as no.
  if (std::shared_ptr<shell::Window> main = app.webview_window(kMainWindowLabel)) {
    Result<bool> focused = main->is_focused();
    if (focused && *focused) return call.resolve(nullptr);
  }

  shell::NotificationState& notifications = app.state<shell::NotificationState>();
  shell::NotificationRecord notification;
  // Title and body are clipped by clip_chars; an empty body stays unset rather than empty.
  notification.title = clip_chars(std::move(*title));
  if (!body->empty()) notification.body = clip_chars(std::move(*body));
  // A path that app_path_url does not accept is dropped silently, so a click on the notification
  // only raises the window.
  if (*path && app_path_url(app, **path)) notification.extra["path"] = std::move(**path);
  Status shown = notifications.show(std::move(notification));
  if (!shown) return call.reject(shown.error().message);
  call.resolve(nullptr);
}

void set_badge(shell::Application& app, shell::CommandCall& call) {
  Result<std::uint32_t> count = CommandArgs(call.name(), call.args()).count("count");
  if (!count) return call.reject(count.error().message);
  std::shared_ptr<shell::Window> main = app.webview_window(kMainWindowLabel);
  if (!main) return call.reject("no main window");
  std::optional<std::uint32_t> badge;
  // Zero is sent as no count at all rather than as 0.
  if (*count != 0) badge = *count;
  // The second argument is the package name with ".desktop" appended, e.g. "telv.desktop" for a
  // package named telv.
  Status sent = main->set_badge_count(badge, app.description().package.package_name + ".desktop");
  if (!sent) return call.reject(sent.error().message);
  call.resolve(nullptr);
}

void set_tray_menu(shell::Application& app, shell::CommandCall& call) {
  const CommandArgs args(call.name(), call.args());
  Result<TrayLabels> read = args.tray_labels("labels");
  if (!read) return call.reject(read.error().message);
  Result<bool> decisions = args.flag("decisions");
  if (!decisions) return call.reject(decisions.error().message);

  const TrayLabels defaults = default_tray_labels();
  // Each label is cleaned on its own, so an empty or all-space entry falls back to its default
  // while the others keep the page's text.
  TrayLabels labels{
      .open = clean_tray_label(std::move(read->open), defaults.open),
      .new_chat = clean_tray_label(std::move(read->new_chat), defaults.new_chat),
      .new_decision = clean_tray_label(std::move(read->new_decision), defaults.new_decision),
      .check_updates = clean_tray_label(std::move(read->check_updates), defaults.check_updates),
      .restart_to_update =
          clean_tray_label(std::move(read->restart_to_update), defaults.restart_to_update),
      .quit = clean_tray_label(std::move(read->quit), defaults.quit),
  };

  TrayState& tray = app.state<TrayState>();
  bool changed = true;
  {
    std::lock_guard lock(tray.labels_lock);
    // Rebuild only on a real change: equal labels with an equal flag leave the menu alone, and
    // differing labels always rebuild.
    if (tray.labels == labels) changed = tray.decisions.load() != *decisions;
    tray.labels = std::move(labels);
  }
  // The flag is stored after the lock is released, as an atomic of its own.
  tray.decisions.store(*decisions);
  if (changed) rebuild_tray_menu(app);
  call.resolve(nullptr);
}

std::optional<std::string> ready_version(shell::Application& app) {
  Updates& updates = app.state<Updates>();
  // The version is copied under the lock, so callers get a snapshot.
  std::lock_guard lock(updates.ready_version_lock);
  return updates.ready_version;
}

void update_ready(shell::Application& app, shell::CommandCall& call) {
  std::optional<std::string> version = ready_version(app);
  call.resolve(version ? nlohmann::json(*version) : nlohmann::json(nullptr));
}

void restart_to_update(shell::Application& app, shell::CommandCall& call) {
  if (!ready_version(app)) return call.reject("no update is waiting");
  // On success the call gets no answer; the program restarts instead.
  app.restart();
}

}  // namespace

bool handle_page_command(shell::Application& app, shell::CommandCall& call) {
  using Command = void (*)(shell::Application&, shell::CommandCall&);
  // A linear scan over five names; the name must match exactly, and an unknown name returns false
  // with the call untouched.
  static constexpr std::pair<std::string_view, Command> kCommands[] = {
      {"notify", notify},
      {"set_badge", set_badge},
      {"set_tray_menu", set_tray_menu},
      {"update_ready", update_ready},
      {"restart_to_update", restart_to_update},
  };
  for (const auto& [name, command] : kCommands) {
    if (call.name() == name) {
      command(app, call);
      return true;
    }
  }
  return false;
}

}  // namespace telv_desktop_lib
