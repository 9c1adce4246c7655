#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace telv_desktop_lib {

// The six texts of the tray menu; the page may relabel them.
struct TrayLabels {
  std::string open;
  std::string new_chat;
  std::string new_decision;
  std::string check_updates;
  std::string restart_to_update;  // "{version}" stands for the ready version
  std::string quit;

  friend bool operator==(const TrayLabels&, const TrayLabels&) = default;
};

TrayLabels default_tray_labels();

// Shared by the UI thread and the update thread. Never lock `labels_lock`
// together with the lock of `Updates`.
struct TrayState {
  std::mutex labels_lock;
  TrayLabels labels = default_tray_labels();  // guarded by labels_lock
  std::atomic<bool> decisions{false};         // shows the new-decision item
};

}  // namespace telv_desktop_lib
