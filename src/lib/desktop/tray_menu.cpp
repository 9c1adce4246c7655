/*
 * Builds the tray menu from the labels in TrayState and the ready version in Updates, and sets it
 * on the main tray icon from the UI thread.
 */
#include "desktop/tray_menu.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "desktop/tray_state.h"
#include "update/updates.h"

namespace telv_desktop_lib {

namespace {

constexpr std::string_view kVersionPlaceholder = "{version}";

std::string replace_version(std::string text, const std::string& version) {
  for (std::size_t at = text.find(kVersionPlaceholder); at != std::string::npos;
       at = text.find(kVersionPlaceholder, at + version.size())) {
    text.replace(at, kVersionPlaceholder.size(), version);
  }
  return text;
}

std::string update_text(Updates& updates, const TrayLabels& labels) {
  std::lock_guard lock(updates.ready_version_lock);
  if (!updates.ready_version) return labels.check_updates;
  return replace_version(labels.restart_to_update, *updates.ready_version);
}

}  // namespace

Result<shell::Menu> build_tray_menu(shell::Application& app) {
  TrayState& tray = app.state<TrayState>();
  TrayLabels labels;
  {
    std::lock_guard lock(tray.labels_lock);
    labels = tray.labels;
  }
  std::vector<shell::MenuEntry> entries;
  entries.emplace_back(shell::MenuItem{"open", labels.open});
  entries.emplace_back(shell::MenuSeparator{});
  entries.emplace_back(shell::MenuItem{"new_chat", labels.new_chat});
  if (tray.decisions.load()) {
    entries.emplace_back(shell::MenuItem{"new_decision", labels.new_decision});
  }
  entries.emplace_back(shell::MenuSeparator{});
  entries.emplace_back(shell::MenuItem{"update", update_text(app.state<Updates>(), labels)});
  entries.emplace_back(shell::MenuSeparator{});
  entries.emplace_back(shell::MenuItem{"quit", labels.quit});
  return app.create_menu(std::move(entries));
}

void rebuild_tray_menu(shell::Application& app) {
  (void)app.post_and_wait([&app] {
    std::shared_ptr<shell::TrayIcon> tray = app.tray_by_id(kMainTrayId);
    if (!tray) return;
    // A failed build leaves the icon's current menu in place; only the message on stderr reports
    // it.
    Result<shell::Menu> menu = build_tray_menu(app);
    if (!menu) {
      std::fprintf(stderr, "could not rebuild the tray menu: %s\n", menu.error().message.c_str());
      return;
    }
    (void)tray->set_menu(*menu);
  });
}

}  // namespace telv_desktop_lib
